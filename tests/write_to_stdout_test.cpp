// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Standard output that is closed, full, stalled or cut short: play goes on, a line that cannot be
// written whole is dropped or ended, and no line after it is torn.
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <QtTest>
#include <cstring>
#include <memory>

#include "descriptor.h"
#include "guard_standard_streams.h"
#include "hand_notation.h"
#include "window_fixture.h"

namespace {

const long kPage = ::sysconf(_SC_PAGESIZE);

// Once filled, a file can grow to one page and no further, until it is freed again.
class FillableDisk {
public:
    virtual ~FillableDisk() = default;
    virtual void fill() = 0;
    virtual void free() = 0;
    // Why the disk could not be had here; empty where it could.
    virtual QString why_not() const { return {}; }
};

// The process may write no file past one page: the kernel writes what fits and fails the rest,
// as on a full disk. Past the limit the kernel also sends SIGXFSZ, which ends the process unless
// the program's start-up has set it aside.
class FileSizeLimit : public FillableDisk {
public:
    FileSizeLimit() { ::getrlimit(RLIMIT_FSIZE, &saved_); }
    ~FileSizeLimit() override { free(); }
    void fill() override {
        rlimit page = saved_;
        page.rlim_cur = rlim_t(kPage);
        ::setrlimit(RLIMIT_FSIZE, &page);
    }
    void free() override { ::setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

// A tmpfs of two pages mounted on `dir`: a file of one page and a ballast of the other fill it.
// Mounting needs root.
class SmallTmpfs : public FillableDisk {
public:
    explicit SmallTmpfs(const QString& dir) : dir_(QFile::encodeName(dir)) {
        if (::geteuid() != 0) {
            why_not_ = "mounting a small tmpfs needs root";
            return;
        }
        const std::string options = "size=" + std::to_string(2 * kPage) + ",mode=700";
        if (::mount("tmpfs", dir_.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                    options.c_str()) != 0) {
            why_not_ = QString("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallTmpfs() override {
        if (mounted_) ::umount2(dir_.constData(), MNT_DETACH);
    }
    void fill() override {
        struct statvfs fs {};
        ::statvfs(dir_.constData(), &fs);
        QFile ballast(ballast_path());
        if (!ballast.open(QIODevice::WriteOnly)) qFatal("cannot fill the small tmpfs");
        ballast.write(QByteArray(qint64(fs.f_bavail * fs.f_frsize), 'x'));
    }
    void free() override { QFile::remove(ballast_path()); }
    QString why_not() const override { return why_not_; }

private:
    QString ballast_path() const { return QFile::decodeName(dir_) + "/ballast"; }
    QByteArray dir_;
    QString why_not_;
    bool mounted_ = false;
};

// A disk that fills up, made in `dir`.
using MakeDisk = std::unique_ptr<FillableDisk> (*)(const QString& dir);

// A standard output that takes nothing: the descriptor to put on descriptor 1, or -1 to leave it
// closed, and the end a reader would read from, or -1. `made` is false where it could not be made.
struct Stalled {
    int fd = -1;
    int unread = -1;
    bool made = true;
};
using MakeStalled = Stalled (*)();

// A terminal nobody reads: the pseudo-terminal's master end is never read.
Stalled stalled_terminal() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return {-1, -1, false};
    const int fd = ::open(::ptsname(master), O_WRONLY | O_NOCTTY);
    return {fd, master, fd >= 0};
}

// Reads what `fd` passes on until nothing more comes for a while: a terminal passes on what it
// holds in steps, as room is made.
void drain(int fd) {
    pollfd in{fd, POLLIN, 0};
    char buffer[4096];
    while (::poll(&in, 1, 200) == 1 && ::read(fd, buffer, sizeof buffer) > 0) {
    }
}

// Ticks a box and presses card change, `changes` times.
void change_cards(TestMain& w, int changes) {
    for (int n = 0; n < changes; ++n) {
        QTest::mouseClick(w.check_boxes()[n % kHandSize], Qt::LeftButton);
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
    }
}

}  // namespace

Q_DECLARE_METATYPE(MakeStalled)
Q_DECLARE_METATYPE(MakeDisk)

class WriteToStdoutTest : public QObject {
    Q_OBJECT

    WindowFixture<TestMain> fixture_;

private slots:
    void initTestCase() {
        // What the program does first, as the tests below meet what it must survive.
        guard_standard_streams();
        QVERIFY(fixture_.make_folder());
    }
    void init() { QVERIFY(fixture_.open()); }
    void cleanup() { fixture_.close(); }

    void aClosedFullOrStalledStandardOutputDropsTheLine_data() {
        QTest::addColumn<MakeStalled>("make");
        QTest::addColumn<int>("changes");
        QTest::newRow("closed") << MakeStalled([] { return Stalled{}; }) << 3;
        QTest::newRow("/dev/full") << MakeStalled([] {
            const int fd = ::open("/dev/full", O_WRONLY);
            return Stalled{fd, -1, fd >= 0};
        }) << 3;
        // Filled to the brim, then made blocking again: a plain write would block forever.
        QTest::newRow("pipe nobody reads, already full") << MakeStalled([] {
            int fds[2];
            if (::pipe(fds) != 0) return Stalled{-1, -1, false};
            ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
            const char filler[4096] = {};
            while (::write(fds[1], filler, sizeof filler) > 0) {
            }
            ::fcntl(fds[1], F_SETFL, 0);
            return Stalled{fds[1], fds[0], true};
        }) << 3;
        // Filled by the game itself: a terminal reports POLLOUT while it has any room at all, and
        // a few hundred lines in, a line finds room for only part of it.
        QTest::newRow("terminal nobody reads") << MakeStalled(stalled_terminal) << 500;
    }
    void aClosedFullOrStalledStandardOutputDropsTheLine() {
        QFETCH(MakeStalled, make);
        QFETCH(int, changes);
        TestMain& w = fixture_.window();
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        const Stalled output = make();
        QVERIFY(output.made);
        const Descriptor unread(output.unread);
        int flags = 0, flags_after = 0;
        {
            RedirectedStdout out(RedirectedStdout::Onto{output.fd});
            QVERIFY(out.redirected());
            // The open file description's flags (O_NONBLOCK among them) are shared with whoever
            // else holds it, such as a shell on the same terminal: they stay as they were.
            flags = ::fcntl(STDOUT_FILENO, F_GETFL);
            change_cards(w, changes);
            flags_after = ::fcntl(STDOUT_FILENO, F_GETFL);
        }
        QCOMPARE(flags_after, flags);
        QCOMPARE(w.pauses, changes);
        QCOMPARE(shown_hand(w), w.data);
        QCOMPARE(ticked(w), kNoneTicked);
    }

    // Once a terminal nobody read, filled until a line was torn, is read again, the next line gets
    // out whole, on a line of its own after any part of one that got out before. The terminal
    // sends each line end as CR LF.
    void aStalledTerminalReadAgainGetsTheNextLineWhole() {
        TestMain& w = fixture_.window();
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        const Stalled terminal = stalled_terminal();
        QVERIFY(terminal.made);
        const Descriptor unread(terminal.unread);
        std::string read_after, line_after;
        {
            RedirectedStdout out(RedirectedStdout::Onto{terminal.fd});
            QVERIFY(out.redirected());
            change_cards(w, 500);
            drain(unread.fd);
            QTest::mouseClick(w.button("card change"), Qt::LeftButton);
            line_after = to_string(w.data) + "\r\n";
            pollfd in{unread.fd, POLLIN, 0};
            char buffer[4096];
            while (read_after.size() < line_after.size() + 2 && ::poll(&in, 1, 2000) == 1) {
                const ssize_t got = ::read(unread.fd, buffer, sizeof buffer);
                if (got <= 0) break;
                read_after.append(buffer, std::size_t(got));
            }
        }
        QVERIFY2(read_after == line_after || read_after == "\r\n" + line_after, read_after.c_str());
        QCOMPARE(w.pauses, 501);
    }

    // A short write, as on a full disk, leaves part of a line behind. The next line that gets out
    // ends it first, so that every line after it stands whole on a line of its own.
    void aTornLineIsEndedBeforeTheNext_data() {
        QTest::addColumn<MakeDisk>("makeDisk");
        QTest::newRow("file size limit") << MakeDisk([](const QString&) {
            return std::unique_ptr<FillableDisk>(std::make_unique<FileSizeLimit>());
        });
        QTest::newRow("small tmpfs") << MakeDisk([](const QString& dir) {
            return std::unique_ptr<FillableDisk>(std::make_unique<SmallTmpfs>(dir));
        });
    }
    void aTornLineIsEndedBeforeTheNext() {
        QFETCH(MakeDisk, makeDisk);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::unique_ptr<FillableDisk> full = makeDisk(dir.path());
        if (!full->why_not().isEmpty()) {
            // What QSKIP does: the macro, called with one argument, fails clang's pedantic check
            // of variadic macros.
            QTest::qSkip(qPrintable(full->why_not()), __FILE__, __LINE__);
            return;
        }
        const QString path = dir.path() + "/out";
        // A line that leaves room for 20 more bytes in the page: the first change gets that far,
        // the second not at all, and the third comes after space has been freed.
        const std::string before(std::size_t(kPage) - 20 - 1, '-');
        const char* const hands[] = {"S1 H10 C5 D13 S7", "H2 H3 H4 H5 H6", "C12 C12 D1 S9 H11"};
        std::string text;
        {
            RedirectedStdout out(path);
            QVERIFY(out.redirected());
            write_to_stdout(before + "\n");
            full->fill();
            TestMain& w = fixture_.window();
            QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
            for (const char* hand : hands) {
                if (hand == hands[2]) full->free();
                w.data = hand_of(hand);
                QTest::mouseClick(w.button("card change"), Qt::LeftButton);
            }
            text = out.text();
        }
        QStringList lines;
        for (const std::string& line : lines_of(text))
            lines << QString::fromStdString(line);
        const QStringList expected = {
            QString::fromStdString(before),
            QString::fromStdString(to_string(hand_of(hands[0])).substr(0, 20)),
            QString::fromStdString(to_string(hand_of(hands[2])))};
        QCOMPARE(lines, expected);
        QCOMPARE(text.back(), '\n');
    }
};

QTEST_MAIN(WriteToStdoutTest)
#include "write_to_stdout_test.moc"
