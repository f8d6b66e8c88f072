// A serial port the system refuses: the log names the device's group and what to do. The
// advice is built from injected facts (root, which CI runs as, is never refused); the end to
// end case runs for other users only.

#include "serial/PortAccess.h"

#include "app/TForm1.h"
#include "common/TestWindow.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace serial;

namespace {

TEST(PortAccess, AdviceNamesTheGroupAndTheStepThatIsMissing) {
    const std::string dev = "/dev/ttyUSB0";
    const std::string usermod = "sudo usermod -aG dialout $USER";
    struct Case {
        const char* name;
        DeviceAccess access;
        std::vector<std::string> says;
        std::vector<std::string> never;
    };
    const Case cases[] = {
        {"not in the group",
         {EACCES, "dialout", true, false, false},
         {"No permission to open /dev/ttyUSB0", "group that owns it, dialout", usermod,
          "log out and in again"},
         {}},
        {"joined, session older",
         {EACCES, "dialout", true, false, true},
         {"group dialout", "log out and in again"},
         {"usermod"}},
        {"in the group, mode denies",
         {EACCES, "dialout", false, true, true},
         {"/dev/ttyUSB0 (group dialout)", "ls -l /dev/ttyUSB0"},
         {"usermod"}},
        {"group lacks rw", {EACCES, "uucp", false, false, false}, {"group uucp"}, {"usermod"}},
        {"EPERM as well", {EPERM, "dialout", true, false, false}, {usermod}, {}},
        {"group unknown",
         {EACCES, "", false, false, false},
         {"No permission to open"},
         {"usermod"}},
    };
    for (const Case& c : cases) {
        const std::string advice = PermissionAdvice(dev, c.access);
        for (const std::string& text : c.says)
            EXPECT_NE(advice.find(text), std::string::npos) << c.name << ": " << advice;
        for (const std::string& text : c.never)
            EXPECT_EQ(advice.find(text), std::string::npos) << c.name << ": " << advice;
    }
    for (const int other : {0, ENOENT, EBUSY, EIO})
        EXPECT_EQ(PermissionAdvice(dev, {other, "dialout", true, false, false}), "") << other;
}

TEST(PortAccess, PortNamesAreDeviceNodes) {
    EXPECT_EQ(DevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(DevicePath("/dev/pts/3"), "/dev/pts/3");
}

// A pseudo-terminal whose node allows nobody: the USART page's read logs "打开失败" and the
// advice naming the node's group.
TEST(PortAccess, ARefusedPortIsExplainedInTheLog) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root is never refused; the advice is covered above";
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string path = ptsname(master);
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    struct stat node {};
    ASSERT_EQ(stat(path.c_str(), &node), 0);
    const group* owner = getgrgid(node.st_gid);
    const QString group =
        owner ? QString::fromLocal8Bit(owner->gr_name) : QString::number(node.st_gid);

    TestWindow w;
    w->ComboBoxPort->setEditText(QString::fromStdString(path));
    w->PageControl1->setCurrentWidget(w->TabSheet5);
    QTest::mouseClick(w->SpeedButtonReadIP, Qt::LeftButton);
    w->OnTick();
    close(master);

    const QStringList log = w.LogLines();
    const qsizetype failed = log.indexOf(QStringLiteral("打开失败"));
    ASSERT_GE(failed, 0) << log.join('\n').toStdString();
    ASSERT_LT(failed + 1, log.size());
    const QString advice = log[failed + 1];
    EXPECT_TRUE(
        advice.startsWith(QStringLiteral("No permission to open ") + QString::fromStdString(path)))
        << advice.toStdString();
    EXPECT_TRUE(advice.contains(group)) << advice.toStdString();
}

} // namespace
