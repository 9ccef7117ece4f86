// The program `tablora` itself, started as a file manager starts it: paths on its command line,
// and a second start while the first runs. Every start gets its own home, runtime and temporary
// folders, and a PATH where no browser can be found (an "xdg-open" that only takes notes).
#include "../platform/qt_test_app.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

// Every start in these tests runs this one built program from TABLORA_RUNTIME_DIR, never a copy
// found on PATH.
const QString kProgram = QStringLiteral(TABLORA_RUNTIME_DIR "/tablora");

// One isolated session per test: a temporary root with home, run, tmp, bin and work folders, an
// environment that points into them, and every process started in it.
struct Desktop {
    QTemporaryDir root;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Held through unique_ptr so the QProcess& that start() hands out stays valid when the vector
    // grows; the destructor kills whatever is still in here.
    std::vector<std::unique_ptr<QProcess>> running;

    Desktop() {
        tablora::testing::qtTestApp();
        for (const char* d : {"home", "run", "tmp", "bin", "work"})
            QDir(root.path()).mkpath(QString::fromLatin1(d));
        // The XDG base directory rules expect the runtime folder to be usable by its owner alone,
        // so it gets mode 0700 before any start puts its socket there.
        QFile::setPermissions(path("run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("home/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        env.insert(QStringLiteral("TMPDIR"), path("tmp"));
        // PATH names only the test's bin folder, so the note-taking xdg-open written below is the
        // only opener the program can find by name.
        env.insert(QStringLiteral("PATH"), path("bin"));
        // The one start in a hundred that opens the guide reaches only this stand-in.
        QFile opener(path("bin/xdg-open"));
        opener.open(QIODevice::WriteOnly);
        // The script appends its arguments as one line to $HOME/opened.txt, and HOME is the test's
        // own home folder.
        opener.write("#!/bin/sh\necho \"$@\" >> \"$HOME/opened.txt\"\n");
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // With these unset, the environment advertises no desktop session or preferred browser to
        // the program or to anything it launches.
        for (const char* name : {"KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "BROWSER"})
            env.remove(QString::fromLatin1(name));
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        env.remove(QStringLiteral("DESKTOP_SESSION"));
        env.insert(QStringLiteral("TABLORA_DEV_RUN"), QStringLiteral("1"));
        // The running window writes its list to this file, and listOnce() polls it; it is the only
        // view these tests have of the list.
        env.insert(QStringLiteral("TABLORA_LIST_DUMP"), path("list.txt"));
    }
    // Kills every process this Desktop started and waits up to five seconds for each, so none
    // outlives the temporary folders it was given.
    ~Desktop() {
        for (auto& p : running) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    QString path(const QString& relative) const { return root.filePath(relative); }
    QString path(const char* relative) const { return path(QString::fromUtf8(relative)); }
    std::string full(const char* relative) const { return path(relative).toStdString(); }
    // Parent folders are made first, so "work/F/Sub/z.xls" also creates F and Sub; the content is
    // never read by the tests. A failed open ends only this helper, through ASSERT_TRUE.
    void file(const char* relative) {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not read here");
    }
    // Each start runs in root/work, so relative arguments such as "A.xlsx" resolve to
    // root/work/A.xlsx. EXPECT_TRUE is used rather than ASSERT_TRUE because the helper returns a
    // reference.
    QProcess& start(const QStringList& args) {
        running.push_back(std::make_unique<QProcess>());
        QProcess& p = *running.back();
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(path("work"));
        p.start(kProgram, args);
        EXPECT_TRUE(p.waitForStarted(10000));
        return p;
    }
    // The list as the running window last wrote it, once it holds `count` entries.
    std::vector<std::string> listOnce(std::size_t count) const {
        // The file is read again every 50 ms for up to 60 seconds. On timeout the short list is
        // still returned, so the caller's EXPECT_EQ shows what was there.
        QDeadlineTimer limit(60000);
        std::vector<std::string> lines;
        while (!limit.hasExpired()) {
            QFile f(path("list.txt"));
            lines.clear();
            // A file that does not exist yet gives an empty list, and the loop keeps waiting.
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray& line : f.readAll().split('\n'))
                    if (!line.isEmpty()) lines.push_back(line.toStdString());
            if (lines.size() >= count) return lines;
            QThread::msleep(50);
        }
        return lines;
    }
};

// The folder "F/" is walked into x.xlsx, y.csv and Sub/z.xls, while the "~$x.xlsx" entry does not
// appear in the expected list. B.ods is given as an absolute path outside work, and each argument
// keeps its place in the order.
TEST(TabloraCommandLine, TheListHoldsTheGivenPathsInOrderWithFoldersWalked) {
    Desktop d;
    d.file("work/A.xlsx");
    d.file("work/F/x.xlsx");
    d.file("work/F/~$x.xlsx");
    d.file("work/F/y.csv");
    d.file("work/F/Sub/z.xls");
    d.file("B.ods");
    QProcess& first = d.start({QStringLiteral("A.xlsx"), QStringLiteral("F/"), d.path("B.ods")});
    const std::vector<std::string> expected{d.full("work/A.xlsx"), d.full("work/F/x.xlsx"),
                                            d.full("work/F/y.csv"), d.full("work/F/Sub/z.xls"),
                                            d.full("B.ods")};
    EXPECT_EQ(d.listOnce(expected.size()), expected);
    // The first start keeps running once its list is written; it does not exit after taking its
    // paths.
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST(TabloraCommandLine, ASecondStartHandsItsPathsToTheFirstAndEnds) {
    Desktop d;
    d.file("work/A.xlsx");
    d.file("work/B.xlsx");
    QProcess& first = d.start({QStringLiteral("A.xlsx")});
    ASSERT_EQ(d.listOnce(1), (std::vector<std::string>{d.full("work/A.xlsx")}));

    // Only the second start is timed: from launch until it exits, which includes handing B.xlsx to
    // the first start.
    QElapsedTimer clock;
    clock.start();
    QProcess& second = d.start({QStringLiteral("B.xlsx")});
    ASSERT_TRUE(second.waitForFinished(10000));
    const qint64 took = clock.elapsed();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The time goes into the test report as the property second_start_ms; no limit is checked on
    // it.
    RecordProperty("second_start_ms", static_cast<int>(took));
    // B.xlsx follows A.xlsx in the first start's list, and the second start has already ended with
    // status 0.
    EXPECT_EQ(d.listOnce(2), (std::vector<std::string>{d.full("work/A.xlsx"), d.full("work/B.xlsx")}));
    EXPECT_EQ(first.state(), QProcess::Running);

    // Without paths, a second start only brings the window to the front.
    QProcess& third = d.start({});
    ASSERT_TRUE(third.waitForFinished(10000));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST(TabloraCommandLine, ASocketLeftByACrashedFirstStartIsTakenOver) {
    Desktop d;
    d.file("work/A.xlsx");
    d.file("work/B.xlsx");
    QProcess& crashed = d.start({});
    // The socket is there once the window listens; then the program dies without cleaning up.
    const QString socket = d.path("run") + QStringLiteral("/tablora-%1.socket").arg(::getuid());
    QDeadlineTimer limit(30000);
    while (!QFileInfo::exists(socket) && !limit.hasExpired()) QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(socket));
    // QProcess::kill sends SIGKILL on Unix, so the program gets no chance to remove its socket
    // file; the next assertion checks that the file is left behind.
    crashed.kill();
    ASSERT_TRUE(crashed.waitForFinished(5000));
    ASSERT_TRUE(QFileInfo::exists(socket));

    // The next start must get past the stale socket and become the first start itself; it keeps
    // running with its own path, and a later start then hands over to it as usual.
    QProcess& next = d.start({QStringLiteral("A.xlsx")});
    EXPECT_EQ(d.listOnce(1), (std::vector<std::string>{d.full("work/A.xlsx")}));
    EXPECT_EQ(next.state(), QProcess::Running);
    QProcess& second = d.start({QStringLiteral("B.xlsx")});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(d.listOnce(2), (std::vector<std::string>{d.full("work/A.xlsx"), d.full("work/B.xlsx")}));
}

TEST(TabloraCommandLine, VersionHelpAndUnknownOptionsNeedNoWindow) {
    Desktop d;
    // With no X11 or Wayland display in the environment, these starts pass only if the options are
    // answered without opening a window; an unknown option ends with status 2.
    d.env.remove(QStringLiteral("DISPLAY"));
    d.env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess& version = d.start({QStringLiteral("--version")});
    ASSERT_TRUE(version.waitForFinished(10000));
    EXPECT_EQ(version.exitCode(), 0);
    EXPECT_EQ(version.readAllStandardOutput().toStdString(), "tablora " TABLORA_VERSION "\n");
    QProcess& help = d.start({QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(10000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().startsWith("Usage: tablora"));
    QProcess& wrong = d.start({QStringLiteral("--frobnicate")});
    ASSERT_TRUE(wrong.waitForFinished(10000));
    EXPECT_EQ(wrong.exitCode(), 2);
    EXPECT_TRUE(wrong.readAllStandardError().contains("unknown option '--frobnicate'"));
}

} // namespace
