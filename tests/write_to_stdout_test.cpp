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

#include "guard_standard_streams.h"
#include "hand_notation.h"
#include "window_fixture.h"

namespace {

// How the output file is kept from growing: as a full disk does, or by the process's own limit.
enum class Disk { FileSizeLimit, SmallTmpfs };

}  // namespace

Q_DECLARE_METATYPE(Disk)

namespace {

const long kPage = ::sysconf(_SC_PAGESIZE);

// Once filled, a file can grow to one page and no further, until it is freed again.
class FillableDisk {
public:
    virtual ~FillableDisk() = default;
    virtual void fill() = 0;
    virtual void free() = 0;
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
// Mounting needs root; `why_not` says why it could not be had.
class SmallTmpfs : public FillableDisk {
public:
    explicit SmallTmpfs(const QString& dir) : dir_(QFile::encodeName(dir)) {
        if (::geteuid() != 0) {
            why_not = "mounting a small tmpfs needs root";
            return;
        }
        const std::string options = "size=" + std::to_string(2 * kPage) + ",mode=700";
        if (::mount("tmpfs", dir_.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                    options.c_str()) != 0) {
            why_not = QString("cannot mount a tmpfs: ") + std::strerror(errno);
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

    QString why_not;

private:
    QString ballast_path() const { return QFile::decodeName(dir_) + "/ballast"; }
    QByteArray dir_;
    bool mounted_ = false;
};

// Standard output goes to the file at `path`, made afresh, for the life of the object.
struct StdoutTo {
    explicit StdoutTo(const QString& path)
        : fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600)),
          saved(::dup(STDOUT_FILENO)) {
        if (fd >= 0) ::dup2(fd, STDOUT_FILENO);
    }
    ~StdoutTo() {
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        if (fd >= 0) ::close(fd);
    }
    int fd;
    int saved;
};

}  // namespace

class WriteToStdoutTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<TestMain> w_;

private slots:
    void initTestCase() {
        // What the program does first, as the tests below meet what it must survive.
        guard_standard_streams();
        QVERIFY(dir_.isValid());
        write_card_folder(dir_.path());
    }
    void init() {
        QVERIFY(QDir::setCurrent(dir_.path()));
        w_ = std::make_unique<TestMain>();
    }
    void cleanup() { w_.reset(); }

    void aClosedFullOrStalledStandardOutputDropsTheLine_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("changes");
        QTest::newRow("closed") << "closed" << 3;
        QTest::newRow("/dev/full") << "/dev/full" << 3;
        QTest::newRow("pipe nobody reads, already full") << "stalled pipe" << 3;
        // Filled by the game itself: a terminal says it has room while it has any at all, and
        // some 350 lines in, a line finds room for only part of it.
        QTest::newRow("terminal nobody reads") << "stalled terminal" << 500;
    }
    void aClosedFullOrStalledStandardOutputDropsTheLine() {
        QFETCH(QString, output);
        QFETCH(int, changes);
        TestMain& w = *w_;
        QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
        const int saved = ::dup(STDOUT_FILENO);
        int unread = -1;
        if (output == "closed") {
            ::close(STDOUT_FILENO);
        } else if (output == "/dev/full") {
            const int fd = ::open("/dev/full", O_WRONLY);
            ::dup2(fd, STDOUT_FILENO);
            ::close(fd);
        } else if (output == "stalled terminal") {
            unread = ::posix_openpt(O_RDWR | O_NOCTTY);
            QVERIFY(unread >= 0 && ::grantpt(unread) == 0 && ::unlockpt(unread) == 0);
            const int fd = ::open(::ptsname(unread), O_WRONLY | O_NOCTTY);
            QVERIFY(fd >= 0);
            ::dup2(fd, STDOUT_FILENO);
            ::close(fd);
        } else {
            // Filled to the brim, then made blocking again: a plain write would wait forever.
            int fds[2];
            QCOMPARE(::pipe(fds), 0);
            ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
            const char filler[4096] = {};
            while (::write(fds[1], filler, sizeof filler) > 0) {
            }
            ::fcntl(fds[1], F_SETFL, 0);
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[1]);
            unread = fds[0];
        }
        // The descriptor's flags are shared with whoever else holds it, such as a shell on the
        // same terminal: they stay as they were.
        const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
        for (int n = 0; n < changes; ++n) {
            QTest::mouseClick(w.check_boxes()[n % kHandSize], Qt::LeftButton);
            QTest::mouseClick(w.button("card change"), Qt::LeftButton);
        }
        const int flags_after = ::fcntl(STDOUT_FILENO, F_GETFL);
        // Once the terminal is read again, the next line gets out whole, on a line of its own
        // after any part of one that got out before. The terminal sends each line end as CR LF.
        std::string read_after, line_after;
        if (output == "stalled terminal") {
            // Read until nothing more comes for a while: the terminal passes on what it holds in
            // steps, as room is made.
            pollfd in{unread, POLLIN, 0};
            char buffer[4096];
            while (::poll(&in, 1, 200) == 1 && ::read(unread, buffer, sizeof buffer) > 0) {
            }
            QTest::mouseClick(w.button("card change"), Qt::LeftButton);
            ++changes;
            line_after = to_string(w.data) + "\r\n";
            while (read_after.size() < line_after.size() + 2 && ::poll(&in, 1, 2000) == 1) {
                const ssize_t got = ::read(unread, buffer, sizeof buffer);
                if (got <= 0) break;
                read_after.append(buffer, std::size_t(got));
            }
        }
        // Checked once the test's own output is back.
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        if (unread >= 0) ::close(unread);
        QCOMPARE(flags_after, flags);
        if (output == "stalled terminal")
            QVERIFY2(read_after == line_after || read_after == "\r\n" + line_after,
                     read_after.c_str());
        QCOMPARE(w.pauses, changes);
        QCOMPARE(shown_hand(w), w.data);
        QCOMPARE(ticked(w), kNoneTicked);
    }

    // A short write, as on a full disk, leaves part of a line behind. The next line that gets out
    // ends it first, so that every line after it stands whole on a line of its own.
    void aTornLineIsEndedBeforeTheNext_data() {
        QTest::addColumn<Disk>("disk");
        QTest::newRow("file size limit") << Disk::FileSizeLimit;
        QTest::newRow("small tmpfs") << Disk::SmallTmpfs;
    }
    void aTornLineIsEndedBeforeTheNext() {
        QFETCH(Disk, disk);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::unique_ptr<FillableDisk> full;
        if (disk == Disk::FileSizeLimit) {
            full = std::make_unique<FileSizeLimit>();
        } else {
            auto tmpfs = std::make_unique<SmallTmpfs>(dir.path());
            if (!tmpfs->why_not.isEmpty()) {
                // What QSKIP does: the macro, called with one argument, fails clang's pedantic
                // check of variadic macros.
                QTest::qSkip(qPrintable(tmpfs->why_not), __FILE__, __LINE__);
                return;
            }
            full = std::move(tmpfs);
        }
        const QString path = dir.path() + "/out";
        // A line that leaves room for 20 more bytes in the page: the first change gets that far,
        // the second not at all, and the third comes after space has been freed.
        const std::string before(std::size_t(kPage) - 20 - 1, '-');
        const char* const hands[] = {"S1 H10 C5 D13 S7", "H2 H3 H4 H5 H6", "C12 C12 D1 S9 H11"};
        {
            StdoutTo out(path);
            QVERIFY(out.fd >= 0);
            write_to_stdout(before + "\n");
            full->fill();
            TestMain& w = *w_;
            QTest::mouseClick(w.button("New Game"), Qt::LeftButton);
            for (const char* hand : hands) {
                if (hand == hands[2]) full->free();
                w.data = hand_of(hand);
                QTest::mouseClick(w.button("card change"), Qt::LeftButton);
            }
        }
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const std::string text = written.readAll().toStdString();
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
