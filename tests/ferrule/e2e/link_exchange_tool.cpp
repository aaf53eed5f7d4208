// A second process for the end-to-end tests: makes a link at <link> to <target> and
// exchanges it, in one step, with <other>. Exit status 0 when both were done.
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <target> <link> <other>\n", argv[0]);
        return 2;
    }
    if (::symlink(argv[1], argv[2]) != 0) return 1;
    return ::renameat2(AT_FDCWD, argv[2], AT_FDCWD, argv[3], RENAME_EXCHANGE) == 0 ? 0 : 1;
}
