#include "main_window.h"

#include <poll.h>
#include <unistd.h>

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>
#include <QtEndian>
#include <cerrno>

namespace {
constexpr const char* kTitle = "Vantresk";
constexpr const char* kTitleStyle = "font: 30pt Cambria";
constexpr const char* kWindowStyle = "background-color:white";
constexpr const char* kChangeButtonStyle = "background-color:lightgreen";
constexpr const char* kNewGameButtonStyle = "background-color:lightblue";
constexpr const char* kMessageStyle = "font: 10pt";
constexpr const char* kMessagePlainStyle = "background-color:white";
constexpr const char* kMessageHighlightStyle = "font: 20pt Cambria; background-color:#CCFFFF";
constexpr QRect kGeometry{500, 100, 330, 200};
constexpr int kGridBottomMargin = 20;
constexpr unsigned long kPauseSeconds = 1;

// Far beyond any card, far below what strains memory: a picture that claims more is broken or
// hostile, and decoding it would allocate all of it first and stretch the window to fit.
constexpr int kMaxPictureSide = 4096;

constexpr int kBmpHeaderSize = 14 + 40;

// Qt 5's BMP reader accepts a file that ends early and leaves the rows it lacks unset, so the card
// would show leftover memory. An uncompressed BMP must hold every row its header promises; any
// other picture is left to Qt.
bool holds_every_row(const QByteArray& header, qint64 file_size) {
    if (header.size() < kBmpHeaderSize || !header.startsWith("BM")) return true;
    const char* h = header.constData();
    const auto offset = qFromLittleEndian<quint32>(h + 10);
    const auto info_size = qFromLittleEndian<quint32>(h + 14);
    const auto width = qFromLittleEndian<qint32>(h + 18);
    const auto height = qFromLittleEndian<qint32>(h + 22);
    const auto bits = qFromLittleEndian<quint16>(h + 28);
    const auto compression = qFromLittleEndian<quint32>(h + 30);
    constexpr quint32 kUncompressed = 0, kBitFields = 3;
    if (info_size < 40 || (compression != kUncompressed && compression != kBitFields)) return true;
    const qint64 row_bytes = (qAbs(qint64(width)) * bits + 31) / 32 * 4;
    const qint64 pixel_bytes = file_size - qint64(offset);
    // Divided rather than multiplied: a hostile header must not overflow the sum.
    return pixel_bytes >= 0 && (row_bytes == 0 || qAbs(qint64(height)) <= pixel_bytes / row_bytes);
}

}  // namespace

Main::Main() {
    setWindowTitle(kTitle);

    programTitle = new QLabel(kTitle);
    programTitle->setStyleSheet(kTitleStyle);

    // No selector: every widget inside inherits the white unless it sets a background of its own.
    setStyleSheet(kWindowStyle);

    auto* layout = new QVBoxLayout;
    auto* card_row = new QHBoxLayout;
    auto* box_row = new QHBoxLayout;
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, kGridBottomMargin);

    layout->addWidget(programTitle);
    layout->addLayout(card_row);
    layout->addLayout(box_row);
    layout->addLayout(grid);

    // Only a starting point: the layout's minimum size grows the window to fit the cards.
    setGeometry(kGeometry);

    // One back for all five places: read once.
    const QPixmap cover = load_picture(cover_image_path());
    for (QLabel** label : {&card1, &card2, &card3, &card4, &card5}) {
        *label = new QLabel;
        (*label)->setPixmap(cover);
        card_row->addWidget(*label);
    }

    for (QCheckBox** box : {&cb1, &cb2, &cb3, &cb4, &cb5}) {
        *box = new QCheckBox("change");
        box_row->addWidget(*box);
    }
    connect(cb1, &QCheckBox::stateChanged, this, &Main::checkBoxChangedAction1);
    connect(cb2, &QCheckBox::stateChanged, this, &Main::checkBoxChangedAction2);
    connect(cb3, &QCheckBox::stateChanged, this, &Main::checkBoxChangedAction3);
    connect(cb4, &QCheckBox::stateChanged, this, &Main::checkBoxChangedAction4);
    connect(cb5, &QCheckBox::stateChanged, this, &Main::checkBoxChangedAction5);
    check_box_list.fill(false);

    auto* change_button = new QPushButton("card change");
    change_button->setStyleSheet(kChangeButtonStyle);
    grid->addWidget(change_button, 0, 0);
    connect(change_button, &QPushButton::clicked, this, &Main::replace_card);

    auto* new_game_button = new QPushButton("New Game");
    new_game_button->setStyleSheet(kNewGameButtonStyle);
    grid->addWidget(new_game_button, 2, 0);
    connect(new_game_button, &QPushButton::clicked, this, &Main::game_start);

    messageShow = new QTextEdit;
    messageShow->setStyleSheet(kMessageStyle);
    grid->addWidget(messageShow, 0, 1, 3, 3);

    container = new QWidget;
    container->setLayout(layout);
    setCentralWidget(container);
    show();
}

void Main::game_start() {
    // The highlight of the last card change stays until the next one.
    messageShow->setPlainText(QString());
    data = deal(process_engine());
    card_dislay();
}

void Main::replace_card() {
    if (data.empty()) {
        return;
    }
    // Setting a style sheet re-polishes the box even when nothing changes, and most hands leave
    // it plain: skip the no-op.
    if (messageShow->styleSheet() != kMessagePlainStyle) {
        messageShow->setStyleSheet(kMessagePlainStyle);
    }

    for (int position = kHandSize; position >= 1; --position) {
        if (check_box_list[position - 1]) {
            data[position - 1] = draw(process_engine());
        }
    }
    pause();

    card_dislay();
    const std::string_view name = check.card_check(data);
    messageShow->setPlainText(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    if (!name.empty()) {
        congratulation();
    }
    checkBoxclear();
    write_to_stdout(to_string(data) + "\n");
}

void Main::pause() { QThread::sleep(kPauseSeconds); }

void Main::card_dislay() {
    const auto labels = card_labels();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        labels[i]->setPixmap(load_picture(face_image_path(data[i])));
    }
}

void Main::checkBoxclear() {
    for (QCheckBox* box : check_boxes()) {
        box->setChecked(false);
    }
}

void Main::congratulation() { messageShow->setStyleSheet(kMessageHighlightStyle); }

void Main::checkBoxChangedAction1(int state) { set_flag(1, state); }
void Main::checkBoxChangedAction2(int state) { set_flag(2, state); }
void Main::checkBoxChangedAction3(int state) { set_flag(3, state); }
void Main::checkBoxChangedAction4(int state) { set_flag(4, state); }
void Main::checkBoxChangedAction5(int state) { set_flag(5, state); }

void Main::set_flag(int position, int state) {
    check_box_list[position - 1] = state == Qt::Checked;
}

QPixmap load_picture(const std::string& path) {
    const QString name = QString::fromStdString(path);
    const QFileInfo info(name);
    // Only a regular file, or a link to one: opening a FIFO waits for a writer that never comes,
    // and a folder or a device is no picture.
    if (!info.isFile()) return {};
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    if (!holds_every_row(file.peek(kBmpHeaderSize), info.size())) return {};

    // Told the format and not to guess, the reader goes straight to Qt's built-in BMP decoder;
    // guessing would load and ask every image plugin first. Anything else under a card's name is
    // still recognised by its content.
    QImageReader reader(&file, "bmp");
    reader.setAutoDetectImageFormat(false);
    if (!reader.canRead()) {
        reader.setDevice(&file);
        reader.setAutoDetectImageFormat(true);
        reader.setFormat(QByteArray());
    }
    const QSize size = reader.size();
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) return {};
    // Read afresh each time, as the file may have changed, and not cached: decoding five small
    // pictures takes well under a millisecond, while keeping all 53 would hold megabytes.
    return QPixmap::fromImageReader(&reader);
}

void write_to_stdout(const std::string& text) {
    // Straight to the descriptor, unbuffered: a reader sees each line as it happens, and a failed
    // write leaves no stdio state behind. SIGPIPE is the caller's to ignore. A pipe whose reader
    // has stopped reading fills up, and a blocking write would then freeze the window for good:
    // write only what the descriptor takes at once, and drop the rest.
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        const int ready = ::poll(&out, 1, 0);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || (out.revents & POLLOUT) == 0) {
            return;
        }
        const ssize_t written = ::write(STDOUT_FILENO, p, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        p += written;
        left -= static_cast<std::size_t>(written);
    }
}
