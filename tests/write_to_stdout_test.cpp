// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Standard output that is closed, full, paused, cut short or a terminal the program may not open
// anew: play goes on, a paused reader gets every line once it reads again, a line that cannot be
// written whole for good is dropped or ended, no line after it is torn, and lines dropped while
// the reader paused are counted once on standard error, however long standard error pauses too.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <termios.h>

#include <QtTest>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// A stopped terminal whose open file description another program has set O_NONBLOCK on: a write
// meets EAGAIN rather than waiting.
Stalled stopped_terminal_without_blocking() {
    Stalled terminal = stopped_terminal();
    if (terminal.made) terminal.made = ::fcntl(terminal.fd, F_SETFL, O_NONBLOCK) == 0;
    return terminal;
}

// A pipe read at once: nothing stalls.
Stalled read_pipe() {
    int fds[2];
    if (::pipe(fds) != 0) return {-1, -1, false};
    return {fds[1], fds[0], true};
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

// Standard error goes into a file, which text() reads back, or onto a descriptor the test has
// made, until the end of the object.
class RedirectedStderr {
public:
    RedirectedStderr() {
        if (!file_.open()) qFatal("cannot make a file to capture standard error in");
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    // Onto `fd`, which the object then owns.
    explicit RedirectedStderr(int fd) {
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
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

// What the writer says on standard error of `dropped` lines.
std::string dropped_note(int dropped) {
    return "vantresk: " + std::to_string(dropped) +
           (dropped == 1 ? " trace line" : " trace lines") +
           " dropped while standard output was not read";
}

// Whether `text` ends with `end`.
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Line `n` of the numbered lines, all of one size with their line end.
std::string numbered_line(int n) {
    constexpr std::size_t kLineSize = 64;
    std::string line = std::to_string(n);
    line.resize(kLineSize - 1, '.');
    return line;
}

// How long a writer that has nothing to wait for may take to write what it was given. Generous:
// it is there to end a broken test, not to time a working one.
constexpr std::chrono::seconds kWrittenWithin{5};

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
    // reader that is gone for good gets nothing kept for it. One that pauses gets every line,
    // whole and in order, once it reads again: from the event loop while the game idles.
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
        QTest::newRow("pipe filled by another writer") << MakeStalled(full_pipe) << 4 << true;
        // Filled by the game itself: a terminal reports POLLOUT while it has any room at all, and
        // a few hundred lines in, a line finds room for only part of it; it is finished before
        // the next.
        QTest::newRow("terminal nobody reads") << MakeStalled(stalled_terminal) << 500 << true;
        QTest::newRow("terminal stopped with Ctrl+S") << MakeStalled(stopped_terminal) << 6 << true;
        QTest::newRow("terminal stopped, O_NONBLOCK set by another program")
            << MakeStalled(stopped_terminal_without_blocking) << 6 << true;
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
        bool all_gone = false;
        std::string expected, read;
        {
            RedirectedStdout out(RedirectedStdout::Onto{output.fd});
            QVERIFY(out.redirected());
            flags = ::fcntl(STDOUT_FILENO, F_GETFL);
            expected = as_read(change_cards(w, changes), ::isatty(STDOUT_FILENO));
            flags_after = ::fcntl(STDOUT_FILENO, F_GETFL);
            // A reader gone for good leaves nothing waiting once the writer has met it; one that
            // pauses holds the writer in its write, with the rest waiting behind.
            all_gone = wait_for_stdout(kept ? std::chrono::seconds(0) : kWrittenWithin);
            if (kept) {
                ::tcflow(STDOUT_FILENO, TCOON);
                read = read_while_playing(unread.fd, [&](const std::string& text) {
                    return text.size() >= expected.size();
                });
            }
        }
        QCOMPARE(flags_after, flags);
        QCOMPARE(w.pauses, changes);
        QCOMPARE(shown_hand(w), w.data);
        QCOMPARE(ticked(w), kNoneTicked);
        QCOMPARE(all_gone, !kept);
        if (kept) QVERIFY(read == expected);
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

    // Lines past a megabyte waiting are dropped whole, the rest go out in order once the reader
    // reads again, and standard error then says once how many were dropped. Where standard error
    // pauses too, the count is kept until it takes it, and said once still.
    void linesPastTheCapAreCountedAndSaidOnce_data() {
        QTest::addColumn<MakeStalled>("makeOut");
        QTest::addColumn<MakeStalled>("makeErr");
        QTest::newRow("pipe filled, standard error read")
            << MakeStalled(full_pipe) << MakeStalled(read_pipe);
        QTest::newRow("pipe filled, standard error a pipe filled too")
            << MakeStalled(full_pipe) << MakeStalled(full_pipe);
        QTest::newRow("terminal nobody reads, standard error stopped with Ctrl+S")
            << MakeStalled(stalled_terminal) << MakeStalled(stopped_terminal);
        QTest::newRow("terminal stopped with Ctrl+S, standard error too")
            << MakeStalled(stopped_terminal) << MakeStalled(stopped_terminal);
    }
    void linesPastTheCapAreCountedAndSaidOnce() {
        QFETCH(MakeStalled, makeOut);
        QFETCH(MakeStalled, makeErr);
        const Stalled output = makeOut(), error = makeErr();
        QVERIFY(output.made);
        QVERIFY(error.made);
        const Descriptor unread(output.unread), unread_error(error.unread);
        const bool out_terminal = ::isatty(output.fd), err_terminal = ::isatty(error.fd);
        // Past the megabyte by more than a terminal's own buffer holds.
        const int lines = int((std::size_t(1) << 20) / (numbered_line(0).size() + 1)) + 1000;
        const std::string end_out = as_read({"end"}, out_terminal);
        const std::string end_err = as_read({"end"}, err_terminal);
        std::string read, said;
        {
            // Nothing in here may fail a check: the test's own report would wait for the reader.
            RedirectedStderr err(error.fd);
            {
                RedirectedStdout out(RedirectedStdout::Onto{output.fd});
                for (int n = 0; n < lines; ++n)
                    write_to_stdout(numbered_line(n) + "\n");
                ::tcflow(STDOUT_FILENO, TCOON);
                // Once the writer has caught up, a last line closes what the reader gets.
                bool ended = false;
                read = read_while_playing(unread.fd, [&](const std::string& text) {
                    if (!ended && waiting_for_stdout() == 0) {
                        write_to_stdout("end\n");
                        ended = true;
                    }
                    return ended && ends_with(text, end_out);
                });
            }
            // The reader has caught up: the count is said now, not at the finish, as soon as
            // standard error takes it.
            ::tcflow(STDERR_FILENO, TCOON);
            said = read_while_playing(unread_error.fd, [](const std::string& text) {
                return text.find('\n') != std::string::npos;
            });
            // Nothing is said again at the finish: a line of the test's own after it shows that.
            finish_writing_stdout(std::chrono::milliseconds(0));
            if (::write(STDERR_FILENO, "end\n", 4) == 4)
                said += read_while_playing(unread_error.fd, [&](const std::string& text) {
                    return ends_with(text, end_err);
                });
        }
        QVERIFY(ends_with(read, end_out));
        read.resize(read.size() - end_out.size());
        int got = 0, last = -1;
        for (std::string line : lines_of(read)) {
            if (out_terminal && !line.empty() && line.back() == '\r') line.pop_back();
            const int n = std::atoi(line.c_str());
            QVERIFY2(n > last && line == numbered_line(n), line.c_str());
            last = n;
            ++got;
        }
        const int dropped = lines - got;
        QVERIFY(dropped > 0);
        QCOMPARE(QByteArray::fromStdString(said),
                 QByteArray::fromStdString(as_read({dropped_note(dropped), "end"}, err_terminal)));
    }

    // Lines a reader has not taken when the finish's time is up are dropped, and counted with
    // the rest; the one being written is among them.
    void linesLeftAtTheFinishAreCounted() {
        const Stalled output = stopped_terminal();
        QVERIFY(output.made);
        const Descriptor unread(output.unread);
        QByteArray said;
        {
            RedirectedStderr err;
            {
                RedirectedStdout out(RedirectedStdout::Onto{output.fd});
                for (int n = 0; n < 3; ++n)
                    write_to_stdout(numbered_line(n) + "\n");
                finish_writing_stdout(std::chrono::milliseconds(100));
            }
            // The finish gives the count a moment; a loaded machine may take longer.
            QTRY_VERIFY_WITH_TIMEOUT((said = err.text()).endsWith('\n'), 5000);
        }
        QCOMPARE(said.toStdString(), dropped_note(3) + "\n");
    }

    // Run as another user on a terminal of someone else's (after su), a process may write to the
    // terminal it inherited but may not open it anew. Every line still arrives, also when the
    // terminal was stopped meanwhile, and nothing is said of dropped lines.
    void aTerminalTheProcessMayNotOpenGetsEveryLine_data() {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("read") << false;
        QTest::newRow("stopped with Ctrl+S, then started") << true;
    }
    void aTerminalTheProcessMayNotOpenGetsEveryLine() {
        QFETCH(bool, stopped);
        if (::geteuid() != 0) {
            QTest::qSkip("running a process as another user needs root", __FILE__, __LINE__);
            return;
        }
        const passwd* nobody = ::getpwnam("nobody");
        const uid_t uid = nobody ? nobody->pw_uid : 65534;
        const gid_t gid = nobody ? nobody->pw_gid : 65534;
        // The writer where that user may run it: the build folder may be closed to others.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QFileDevice::Permissions anyone_runs =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
            QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(dir.path(), anyone_runs));
        const QString copy = dir.path() + "/write_trace_lines";
        QVERIFY(QFile::copy(WRITE_TRACE_LINES, copy));
        QVERIFY(QFile::setPermissions(copy, anyone_runs));

        // The terminal as grantpt() leaves it: root's, mode 0620, group tty.
        const Stalled terminal = stopped ? stopped_terminal() : stalled_terminal();
        QVERIFY(terminal.made);
        const Descriptor master(terminal.unread), slave(terminal.fd);
        const std::string path = ::ptsname(master.fd);
        // Standard input, whose end lets the writer finish, and descriptor 3, on which it says
        // how many bytes wait once it has handed its lines over.
        int in[2], report[2];
        QVERIFY(::pipe2(in, O_CLOEXEC) == 0);
        const Descriptor in_read(in[0]);
        std::optional<Descriptor> in_write(std::in_place, in[1]);
        QVERIFY(::pipe2(report, O_CLOEXEC) == 0);
        const Descriptor report_read(report[0]);
        std::optional<Descriptor> report_write(std::in_place, report[1]);
        QTemporaryFile errors;
        QVERIFY(errors.open());
        std::vector<std::string> args = {QFile::encodeName(copy).toStdString(),
                                         "[['S', 1], ['H', 10], ['C', 5], ['D', 13], ['S', 7]]",
                                         "[['H', 2], ['H', 3], ['H', 4], ['H', 5], ['H', 6]]",
                                         "[['C', 12], ['D', 1], ['S', 9], ['H', 11], ['D', 3]]"};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // Exit statuses of the child before it runs the writer.
        constexpr int kNotAnotherUser = 100, kCouldOpenAnew = 101, kNoExec = 102;

        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(in_read.fd, STDIN_FILENO);
            ::dup2(slave.fd, STDOUT_FILENO);
            ::dup2(errors.handle(), STDERR_FILENO);
            if (report_write->fd == 3)
                ::fcntl(3, F_SETFD, 0);
            else
                ::dup2(report_write->fd, 3);
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(kNotAnotherUser);
            // The case under test: the terminal may not be opened anew.
            if (::open(path.c_str(), O_WRONLY | O_NOCTTY) >= 0) ::_exit(kCouldOpenAnew);
            ::execv(argv[0], argv.data());
            ::_exit(kNoExec);
        }
        QVERIFY(child > 0);
        report_write.reset();
        const std::string waiting = read_while_playing(report_read.fd, [](const std::string& text) {
            return text.find('\n') != std::string::npos;
        });
        if (stopped) ::tcflow(slave.fd, TCOON);
        std::vector<std::string> lines(args.begin() + 1, args.end());
        const std::string expected = as_read(lines, true);
        const std::string read = read_while_playing(
            master.fd, [&](const std::string& text) { return text.size() >= expected.size(); });
        in_write.reset();
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QVERIFY2(WEXITSTATUS(status) != kNotAnotherUser, "the child could not become nobody");
        QVERIFY2(WEXITSTATUS(status) != kCouldOpenAnew, "nobody could open the terminal anew");
        QVERIFY2(WEXITSTATUS(status) != kNoExec, "nobody could not run the writer");
        QCOMPARE(WEXITSTATUS(status), 0);
        // Stopped, the terminal held the writer: the lines waited in memory until it started.
        if (stopped) QVERIFY2(std::atoi(waiting.c_str()) > 0, waiting.c_str());
        QCOMPARE(read, expected);
        // The child moved the offset the file's descriptions share.
        QVERIFY(errors.seek(0));
        QCOMPARE(errors.readAll(), QByteArray());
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
            // Each step waits for the writer to have met the disk as the step left it.
            write_to_stdout(before + "\n");
            QVERIFY(wait_for_stdout(kWrittenWithin));
            full->fill();
            TestMain& w = fixture_.window();
            QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
            for (const char* hand : hands) {
                if (hand == hands[2]) full->free();
                w.data = hand_of(hand);
                QTest::mouseClick(w.button("card change"), Qt::LeftButton);
                QVERIFY(wait_for_stdout(kWrittenWithin));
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
