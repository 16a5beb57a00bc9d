// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Standard output that is closed, full, paused or cut short: play goes on, a paused reader gets
// every line once it reads again, a line that cannot be written whole for good is dropped or
// ended, and no line after it is torn.
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <termios.h>

#include <QtTest>
#include <chrono>
#include <cstring>
#include <functional>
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

// A standard output that takes nothing for now or for good: the descriptor to put on descriptor 1,
// or -1 to leave it closed, and the end a reader would read from, or -1. `made` is false where it
// could not be made.
struct Stalled {
    int fd = -1;
    int unread = -1;
    bool made = true;
};
using MakeStalled = Stalled (*)();

// A terminal nobody reads: the pseudo-terminal's master end is not read.
Stalled stalled_terminal() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return {-1, -1, false};
    const int fd = ::open(::ptsname(master), O_WRONLY | O_NOCTTY);
    return {fd, master, fd >= 0};
}

// A terminal whose output is stopped, as Ctrl+S stops it; tcflow(TCOON) is Ctrl+Q.
Stalled stopped_terminal() {
    Stalled terminal = stalled_terminal();
    if (terminal.made) terminal.made = ::tcflow(terminal.fd, TCOOFF) == 0;
    return terminal;
}

// A pipe another writer has filled to the brim, then made blocking again: a plain write would
// block until the reader drains it. The filler is NUL bytes.
Stalled full_pipe() {
    int fds[2];
    if (::pipe(fds) != 0) return {-1, -1, false};
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const char filler[4096] = {};
    while (::write(fds[1], filler, sizeof filler) > 0) {
    }
    ::fcntl(fds[1], F_SETFL, 0);
    return {fds[1], fds[0], true};
}

// Reads what `fd` passes on, running the event loop between reads, until `enough` says so of what
// was read or nothing comes for two seconds. NUL bytes, a pipe's filler, are left out.
std::string read_while_playing(int fd, const std::function<bool(const std::string&)>& enough) {
    std::string text;
    pollfd in{fd, POLLIN, 0};
    char buffer[4096];
    auto quiet_since = std::chrono::steady_clock::now();
    while (!enough(text) &&
           std::chrono::steady_clock::now() - quiet_since < std::chrono::seconds(2)) {
        QCoreApplication::processEvents();
        if (::poll(&in, 1, 10) != 1) continue;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i)
            if (buffer[i] != '\0') text += buffer[i];
        quiet_since = std::chrono::steady_clock::now();
    }
    return text;
}

// Each of `lines` with the line end a terminal sends, CR LF, or a pipe's.
std::string as_read(const std::vector<std::string>& lines, bool terminal) {
    std::string text;
    for (const std::string& line : lines)
        text += line + (terminal ? "\r\n" : "\n");
    return text;
}

// Ticks a box and presses card change, `changes` times; returns the lines the changes traced.
std::vector<std::string> change_cards(TestMain& w, int changes) {
    std::vector<std::string> lines;
    for (int n = 0; n < changes; ++n) {
        QTest::mouseClick(w.check_boxes()[n % kHandSize], Qt::LeftButton);
        QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        lines.push_back(to_string(w.data));
    }
    return lines;
}

// Standard error goes into a file until the end of the object; text() reads it back.
class RedirectedStderr {
public:
    RedirectedStderr() {
        if (!file_.open()) qFatal("cannot make a file to capture standard error in");
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~RedirectedStderr() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    RedirectedStderr(const RedirectedStderr&) = delete;
    RedirectedStderr& operator=(const RedirectedStderr&) = delete;
    QByteArray text() {
        QFile in(file_.fileName());
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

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

    // Play goes on whatever standard output is, without touching the flags of its open file
    // description, which whoever else holds it shares, such as a shell on the same terminal. A
    // reader that is gone for good gets nothing kept for it; one that only pauses has its lines
    // kept.
    void playGoesOnWhateverStandardOutputIs_data() {
        QTest::addColumn<MakeStalled>("make");
        QTest::addColumn<int>("changes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("closed") << MakeStalled([] { return Stalled{}; }) << 3 << false;
        QTest::newRow("/dev/full") << MakeStalled([] {
            const int fd = ::open("/dev/full", O_WRONLY);
            return Stalled{fd, -1, fd >= 0};
        }) << 3 << false;
        QTest::newRow("pipe whose reader has gone") << MakeStalled([] {
            int fds[2];
            if (::pipe(fds) != 0) return Stalled{-1, -1, false};
            ::close(fds[0]);
            return Stalled{fds[1], -1, true};
        }) << 3 << false;
        QTest::newRow("pipe nobody reads, already full") << MakeStalled(full_pipe) << 3 << true;
        // A terminal reports POLLOUT while it has any room at all: a few hundred lines in, a line
        // finds room for only part of it.
        QTest::newRow("terminal nobody reads") << MakeStalled(stalled_terminal) << 500 << true;
        QTest::newRow("terminal stopped with Ctrl+S") << MakeStalled(stopped_terminal) << 3 << true;
    }
    void playGoesOnWhateverStandardOutputIs() {
        QFETCH(MakeStalled, make);
        QFETCH(int, changes);
        QFETCH(bool, kept);
        TestMain& w = fixture_.window();
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        const Stalled output = make();
        QVERIFY(output.made);
        const Descriptor unread(output.unread);
        int flags = 0, flags_after = 0;
        std::size_t waiting = 0;
        {
            RedirectedStdout out(RedirectedStdout::Onto{output.fd});
            QVERIFY(out.redirected());
            flags = ::fcntl(STDOUT_FILENO, F_GETFL);
            change_cards(w, changes);
            flags_after = ::fcntl(STDOUT_FILENO, F_GETFL);
            waiting = waiting_for_stdout();
        }
        QCOMPARE(flags_after, flags);
        QCOMPARE(w.pauses, changes);
        QCOMPARE(shown_hand(w), w.data);
        QCOMPARE(ticked(w), kNoneTicked);
        QCOMPARE(waiting > 0, kept);
    }

    // A reader that pauses and goes on gets every line, whole and in order, once it reads again:
    // from the event loop while the game idles.
    void aPausedReaderGetsEveryLineInOrder_data() {
        QTest::addColumn<MakeStalled>("make");
        QTest::addColumn<int>("changes");
        QTest::addColumn<bool>("terminal");
        QTest::newRow("terminal stopped with Ctrl+S") << MakeStalled(stopped_terminal) << 6 << true;
        // Filled by the game itself: the line that finds room for only part of it is finished
        // before the next.
        QTest::newRow("terminal nobody read") << MakeStalled(stalled_terminal) << 500 << true;
        QTest::newRow("pipe filled by another writer") << MakeStalled(full_pipe) << 4 << false;
    }
    void aPausedReaderGetsEveryLineInOrder() {
        QFETCH(MakeStalled, make);
        QFETCH(int, changes);
        QFETCH(bool, terminal);
        TestMain& w = fixture_.window();
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        const Stalled output = make();
        QVERIFY(output.made);
        const Descriptor unread(output.unread);
        std::string expected, read;
        {
            RedirectedStdout out(RedirectedStdout::Onto{output.fd});
            QVERIFY(out.redirected());
            expected = as_read(change_cards(w, changes), terminal);
            ::tcflow(STDOUT_FILENO, TCOON);
            read = read_while_playing(
                unread.fd, [&](const std::string& text) { return text.size() >= expected.size(); });
        }
        QCOMPARE(read, expected);
    }

    // Lines kept for a terminal that is started again go out during the next card change's pause,
    // before its own line.
    void keptLinesGoOutDuringThePause() {
        TestMain& w = fixture_.window();
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        const Stalled output = stopped_terminal();
        QVERIFY(output.made);
        const Descriptor unread(output.unread);
        std::string expected, read_in_pause;
        {
            RedirectedStdout out(RedirectedStdout::Onto{output.fd});
            QVERIFY(out.redirected());
            expected = as_read(change_cards(w, 2), true);
            w.real_pause = true;
            w.before_pause = [] { ::tcflow(STDOUT_FILENO, TCOON); };
            w.after_pause = [&] {
                pollfd in{unread.fd, POLLIN, 0};
                char buffer[4096];
                while (::poll(&in, 1, 0) == 1) {
                    const ssize_t got = ::read(unread.fd, buffer, sizeof buffer);
                    if (got <= 0) break;
                    read_in_pause.append(buffer, std::size_t(got));
                }
            };
            change_cards(w, 1);
        }
        QCOMPARE(read_in_pause, expected);
    }

    // Lines past a megabyte waiting are dropped whole; the rest go out in order once the reader
    // drains the pipe, and then standard error says, once, how many were dropped.
    void pastTheCapLinesAreDroppedAndCounted() {
        const Stalled output = full_pipe();
        QVERIFY(output.made);
        const Descriptor unread(output.unread);
        const std::size_t line_size = 64;
        const int lines = int((std::size_t(1) << 20) / line_size) + 100;
        std::string expected, read;
        QByteArray said;
        int dropped = 0;
        {
            RedirectedStderr err;
            {
                RedirectedStdout out(RedirectedStdout::Onto{output.fd});
                QVERIFY(out.redirected());
                for (int n = 0; n < lines; ++n) {
                    std::string line = std::to_string(n);
                    line.resize(line_size - 1, '.');
                    const std::size_t before = waiting_for_stdout();
                    write_to_stdout(line + "\n");
                    if (waiting_for_stdout() == before) {
                        ++dropped;
                    } else {
                        QCOMPARE(dropped, 0);
                        expected += line + "\n";
                    }
                }
                read = read_while_playing(unread.fd, [&](const std::string& text) {
                    return text.size() >= expected.size();
                });
                finish_writing_stdout(std::chrono::milliseconds(0));
            }
            said = err.text();
        }
        QVERIFY(dropped > 0);
        QVERIFY(read == expected);
        QCOMPARE(said, QByteArray("vantresk: ") + QByteArray::number(dropped) +
                           " trace lines dropped while standard output was not read\n");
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
