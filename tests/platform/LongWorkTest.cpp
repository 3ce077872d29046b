// Long work: the window paints and timers run, a person's keys and clicks
// for the rest of the program are not taken, the dialog the work itself
// shows (and the lists it pops up) works as usual.

#include "LongWork.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

TEST(LongWork, InputReachesOnlyTheWorksOwnDialogAndItsPopups) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    auto *button = new QPushButton(QStringLiteral("命令"), &window);
    layout->addWidget(edit);
    layout->addWidget(button);
    window.show();
    QSignalSpy clicks(button, &QPushButton::clicked);

    QDialog dialog;
    auto *answer = new QLineEdit(&dialog);
    QWidget popup(nullptr, Qt::Popup);
    auto *listed = new QLineEdit(&popup);

    {
        const LongWork work;
        EXPECT_TRUE(LongWork::Running());
        QTest::keyClicks(edit, QStringLiteral("ab"));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(edit->text(), QString());
        EXPECT_EQ(clicks.count(), 0);

        {
            const LongWork nested;
            dialog.setWindowModality(Qt::ApplicationModal);
            dialog.show();
            ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
            QTest::keyClicks(answer, QStringLiteral("yes"));
            EXPECT_EQ(answer->text(), QStringLiteral("yes"));
            QTest::keyClicks(listed, QStringLiteral("list"));
            EXPECT_EQ(listed->text(), QStringLiteral("list"));
            QTest::keyClicks(edit, QStringLiteral("c"));
            EXPECT_EQ(edit->text(), QString());
            dialog.hide();
        }
        EXPECT_TRUE(LongWork::Running());

        // Painting and timers go on.
        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        LongWork::LetPaint();
        EXPECT_TRUE(fired);
    }
    EXPECT_FALSE(LongWork::Running());
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
    EXPECT_EQ(clicks.count(), 1);
}

// Input held back while the work paints is taken at the loop's next turn,
// not left until some other event wakes the loop (then a key pressed during
// a save would act only with the next key, both at once): the loop does not
// sleep after LetPaint.
TEST(LongWork, TheLoopIsAwakeForInputHeldBack) {
    QCoreApplication::processEvents();
    bool slept = false;
    QTimer wakeAnyway;
    wakeAnyway.setSingleShot(true);
    QObject::connect(&wakeAnyway, &QTimer::timeout, [&] { slept = true; });
    wakeAnyway.start(10000);
    {
        const LongWork work;
        LongWork::LetPaint();
    }
    QAbstractEventDispatcher::instance()->processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_FALSE(slept);
}

} // namespace
