// A second process for the end-to-end tests: makes a link at <link> to <target> and
// exchanges it, in one step, with <other>. Given a <stop> file too, it goes on exchanging
// the two back and forth until that file exists, and ends with <other> back in its place and
// the link gone. Exit status 0 when all was done.
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s <target> <link> <other> [<stop>]\n", argv[0]);
        return 2;
    }
    if (::symlink(argv[1], argv[2]) != 0) return 1;
    if (argc == 4) return ::renameat2(AT_FDCWD, argv[2], AT_FDCWD, argv[3], RENAME_EXCHANGE) == 0 ? 0 : 1;
    long exchanges = 0;
    do {
        if (::renameat2(AT_FDCWD, argv[2], AT_FDCWD, argv[3], RENAME_EXCHANGE) != 0) return 1;
        ++exchanges;
    } while (exchanges % 2 != 0 || ::access(argv[4], F_OK) != 0);
    return ::unlink(argv[2]) == 0 ? 0 : 1;
}
