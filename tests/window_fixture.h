// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Helpers for driving the window in-process: a card folder whose pictures tell the cards apart, a
// way to spoil it, a window whose pause a test controls and a fixture that opens it in the folder,
// and standard output redirected.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTextEdit>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "card_picture.h"
#include "main_window.h"
#include "write_to_stdout.h"

// A colour of its own for each of the 52 faces and the back.
inline QColor colour_of(int index) { return QColor::fromHsv(index * 6, 200, 100 + index % 3 * 70); }
inline constexpr int kCoverIndex = 52;

// Writes a one-colour picture per card into <dir>/card, tiny unless a size is given.
inline void write_card_folder(const QString& dir, QSize size = {4, 6}) {
    QDir(dir).mkpath("card");
    auto write = [&](int index, const std::string& path) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour_of(index));
        image.save(dir + "/" + QString::fromStdString(path), "BMP");
    };
    for (int i = 0; i < 52; ++i)
        write(i, face_image_path(card[i]));
    write(kCoverIndex, cover_image_path());
}

// Turns one part of a good card folder in `dir` into something hostile.
using Spoil = void (*)(const QString& dir);
Q_DECLARE_METATYPE(Spoil)

// The card whose picture the hostile cases spoil.
inline constexpr Card kSpoilt = card[0];

inline void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// What a position shows: a card of the deck, the back, or nothing.
struct Shown {
    std::optional<Card> face;
    bool cover = false;
    bool empty = false;
    friend bool operator==(const Shown& a, const Shown& b) {
        return a.face == b.face && a.cover == b.cover && a.empty == b.empty;
    }
};

inline Shown shown_by(const QLabel* label) {
    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
    if (pixmap.isNull()) return {std::nullopt, false, true};
    const QColor colour = pixmap.toImage().pixelColor(0, 0);
    for (int i = 0; i <= kCoverIndex; ++i)
        if (colour_of(i).rgb() == colour.rgb())
            return i == kCoverIndex ? Shown{std::nullopt, true, false}
                                    : Shown{card[i], false, false};
    return {};
}

// The window with its insides open to the test and a pause the test decides on.
class TestMain : public Main {
public:
    using Main::card_labels;
    using Main::check_box_list;
    using Main::check_boxes;
    using Main::congratulation;
    using Main::data;
    using Main::messageShow;
    using Main::programTitle;

    int pauses = 0;
    bool real_pause = false;
    std::function<void()> before_pause;
    std::function<void()> after_pause;

    QPushButton* button(const QString& text) const {
        for (QPushButton* b : findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }

protected:
    void pause() override {
        ++pauses;
        if (before_pause) before_pause();
        if (real_pause) Main::pause();
        if (after_pause) after_pause();
    }
};

// The faces the window shows, left to right, leaving out backs and empty positions.
inline Hand shown_hand(const TestMain& w) {
    Hand hand;
    for (QLabel* label : w.card_labels()) {
        const Shown s = shown_by(label);
        if (s.face) hand.push_back(*s.face);
    }
    return hand;
}

inline std::array<bool, kHandSize> ticked(const TestMain& w) {
    std::array<bool, kHandSize> boxes{};
    for (int i = 0; i < kHandSize; ++i)
        boxes[i] = w.check_boxes()[i]->isChecked();
    return boxes;
}

inline constexpr std::array<bool, kHandSize> kNoneTicked{};

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A card folder made once for a suite, and a window opened in it afresh for each test: call
// make_folder() in initTestCase, open() in init or in the test, and close() in cleanup.
template <class Window>
class WindowFixture {
public:
    // The folder in a fresh temporary directory, its pictures of `size`, or as `write` writes it
    // into the directory it is given. False where it cannot be made.
    bool make_folder(QSize size = {4, 6}) {
        if (!dir_.isValid()) return false;
        write_card_folder(dir_.path(), size);
        return true;
    }
    bool make_folder(void (*write)(const QString& dir)) {
        if (!dir_.isValid()) return false;
        write(dir_.path());
        return true;
    }
    // A fresh window, with the folder as the working directory; null where it cannot be entered.
    Window* open() {
        window_.reset();
        if (!QDir::setCurrent(dir_.path())) return nullptr;
        window_ = std::make_unique<Window>();
        return window_.get();
    }
    void close() { window_.reset(); }

    Window& window() const { return *window_; }
    QString dir() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<Window> window_;
};

// Standard output goes elsewhere until restore() or the end of the object: into a file, which
// text() reads back, or onto a descriptor the test has made. dup() keeps the real one, and dup2()
// puts it back.
class RedirectedStdout {
public:
    // Into a fresh temporary file.
    RedirectedStdout() {
        if (!temporary_.open()) qFatal("cannot make a file to capture standard output in");
        path_ = temporary_.fileName();
        onto(::dup(temporary_.handle()), false);
    }
    // Into the file at `path`, made afresh.
    explicit RedirectedStdout(const QString& path) : path_(path) {
        onto(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
             false);
    }
    // Onto `fd`, which the object then owns; -1 leaves standard output closed.
    struct Onto {
        int fd;
    };
    explicit RedirectedStdout(Onto target) { onto(target.fd, true); }

    // Output nobody read back, such as the report of a check that failed while capturing, is
    // passed on to the real standard output so that it is not lost.
    ~RedirectedStdout() {
        if (saved_ < 0) return;
        const std::string unread = path_.isEmpty() ? std::string() : text();
        restore();
        if (unread.empty()) return;
        write_to_stdout(unread);
        wait_for_stdout(kWrittenWithin);
    }
    RedirectedStdout(const RedirectedStdout&) = delete;
    RedirectedStdout& operator=(const RedirectedStdout&) = delete;

    // Whether standard output went where it was asked to.
    bool redirected() const { return redirected_; }

    // Standard output goes back to where it was, once the trace's writer has written what waits
    // for the other one, or after a few seconds, if its reader never took it; that is forgotten.
    void restore() {
        if (saved_ < 0) return;
        wait_for_stdout(kWrittenWithin);
        forget_waiting_stdout();
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    // Everything written to the file so far; standard output goes back to where it was.
    std::string text() {
        restore();
        QFile in(path_);
        if (!in.open(QIODevice::ReadOnly))
            qFatal("cannot read back the redirected standard output");
        return in.readAll().toStdString();
    }

private:
    void onto(int fd, bool close_without_fd) {
        saved_ = ::dup(STDOUT_FILENO);
        if (fd >= 0) {
            redirected_ = ::dup2(fd, STDOUT_FILENO) == STDOUT_FILENO;
            ::close(fd);
        } else if (close_without_fd) {
            redirected_ = ::close(STDOUT_FILENO) == 0;
        }
    }

    static constexpr std::chrono::seconds kWrittenWithin{5};

    QTemporaryFile temporary_;
    QString path_;
    int saved_ = -1;
    bool redirected_ = false;
};
