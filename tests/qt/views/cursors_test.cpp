// Cursors: ids, stand-in shapes, cursor files, hiding and showing the pointer, and the
// override-cursor stack that stays one deep.
#include "qt/views/XCursors.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <filesystem>
#include <fstream>
#include <string>

#include "QtTestApp.h"
#include "TestRoot.h"
#include "core/XLog.h"

namespace {

Qt::CursorShape Shown() {
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::CustomCursor;
}

// Depth of Qt's override-cursor stack (emptied on the way).
int DrainOverrideStack() {
    int n = 0;
    while (QGuiApplication::overrideCursor() && n < 1000) {
        QGuiApplication::restoreOverrideCursor();
        ++n;
    }
    return n;
}

class Cursors : public ::testing::Test {
protected:
    void SetUp() override {
        th::test::QtApp();
        folder = th::test::MakeTempDir("system");
        SetSystemFolder(folder.string().c_str());
        XCursors::Reset();
        DrainOverrideStack();
    }
    void TearDown() override {
        XCursors::Reset();
        DrainOverrideStack();
        SetSystemFolder("");
    }
    // A 16 x 16 cursor file with its hot spot at (hx, hy).
    void WriteCursor(const char* name, int hx, int hy) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&buffer, "ico").write(image));
        bytes[2] = 2;  // type: cursor
        bytes[10] = static_cast<char>(hx);
        bytes[11] = 0;
        bytes[12] = static_cast<char>(hy);
        bytes[13] = 0;
        std::filesystem::create_directories(folder / "Cursors");
        std::ofstream(folder / "Cursors" / name, std::ios::binary).write(bytes.constData(), bytes.size());
    }
    std::filesystem::path folder;
};

TEST_F(Cursors, IdsShowTheirStandInShapesWithoutCursorFiles) {
    struct Case {
        int id;
        Qt::CursorShape shape;
    };
    for (const Case& c : {Case{1, Qt::IBeamCursor}, Case{5, Qt::PointingHandCursor}, Case{7, Qt::SizeHorCursor},
                          Case{14, Qt::ArrowCursor}, Case{21, Qt::ArrowCursor}, Case{23, Qt::UpArrowCursor},
                          Case{24, Qt::SplitHCursor}, Case{28, Qt::PointingHandCursor}, Case{0, Qt::ArrowCursor}}) {
        XCursors::Set(c.id);
        EXPECT_EQ(Shown(), c.shape) << c.id;
        EXPECT_EQ(XCursors::CurrentId(), c.id);
    }
    EXPECT_STREQ(XCursors::FileName(17), "spin4.cur");
    EXPECT_STREQ(XCursors::FileName(26), "ibeamL.cur");
    EXPECT_TRUE(XCursors::IsLoaded());
    // However many changes, the table holds one override cursor.
    EXPECT_EQ(DrainOverrideStack(), 1);
}

TEST_F(Cursors, RepeatedIdsAndOutOfRangeIds) {
    XCursors::Set(3);
    const int installs = XCursors::InstallCount();
    XCursors::Set(3);
    EXPECT_EQ(XCursors::InstallCount(), installs);
    XCursors::Set(29);
    EXPECT_EQ(XCursors::CurrentId(), 3);
    EXPECT_EQ(XCursors::InstallCount(), installs);

    XCursors::Set(-3);
    EXPECT_EQ(Shown(), Qt::ArrowCursor);
    EXPECT_EQ(XCursors::CurrentId(), -3);
    EXPECT_EQ(XCursors::InstallCount(), installs + 1);
    XCursors::Set(-3);
    EXPECT_EQ(XCursors::InstallCount(), installs + 1);
    XCursors::Set(0);
    EXPECT_EQ(XCursors::InstallCount(), installs + 2);
    EXPECT_EQ(DrainOverrideStack(), 1);
}

TEST_F(Cursors, HiddenPointerRemembersTheLastIdUntilShown) {
    XCursors::Set(1);
    XCursors::HidePointer();
    EXPECT_EQ(Shown(), Qt::BlankCursor);
    XCursors::Set(7);
    EXPECT_EQ(Shown(), Qt::BlankCursor);
    EXPECT_TRUE(XCursors::IsHidden());
    XCursors::ShowPointer();
    EXPECT_FALSE(XCursors::IsHidden());
    EXPECT_EQ(Shown(), Qt::SizeHorCursor);
    EXPECT_EQ(XCursors::CurrentId(), 7);
    EXPECT_EQ(DrainOverrideStack(), 1);
}

TEST_F(Cursors, ShowPointerWithoutAnyIdKeepsTheBlankCursor) {
    XCursors::HidePointer();
    XCursors::HidePointer();
    XCursors::ShowPointer();
    EXPECT_EQ(Shown(), Qt::BlankCursor);
    XCursors::Set(8);
    EXPECT_EQ(Shown(), Qt::SizeVerCursor);
    EXPECT_EQ(DrainOverrideStack(), 1);
}

TEST_F(Cursors, CursorFilesReplaceTheShapes) {
    WriteCursor("hand.cur", 3, 5);
    WriteCursor("arrow.cur", 1, 1);
    std::ofstream(folder / "Cursors" / "cross.cur") << "not a cursor";
    XCursors::Set(5);
    ASSERT_NE(XCursors::Handle(5), nullptr);
    EXPECT_EQ(Shown(), Qt::BitmapCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor()->hotSpot(), QPoint(3, 5));
    EXPECT_EQ(QGuiApplication::overrideCursor()->pixmap().size(), QSize(16, 16));
    // Ids 0, 2 and 4 load the same file, each into a handle of its own.
    ASSERT_NE(XCursors::Handle(0), nullptr);
    ASSERT_NE(XCursors::Handle(4), nullptr);
    EXPECT_NE(XCursors::Handle(0), XCursors::Handle(4));
    // An unreadable file falls back to the shape.
    EXPECT_EQ(XCursors::Handle(3), nullptr);
    XCursors::Set(3);
    EXPECT_EQ(Shown(), Qt::CrossCursor);
    EXPECT_EQ(DrainOverrideStack(), 1);
}

}  // namespace
