// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The work of the window, in-process on the offscreen platform with the rendered card pictures:
// building it, and one card change without its one-second pause, whole and piece by piece.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QWindow>
#include <chrono>
#include <memory>

#include "main_window.h"
#include "write_to_stdout.h"

namespace {

// Trace lines go to /dev/null while a benchmark runs, so the report stays readable.
class StdoutToNull {
public:
    StdoutToNull() : saved_(::dup(STDOUT_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~StdoutToNull() {
        // The trace's writer thread may still be writing lines, which must not reach the report.
        wait_for_stdout(std::chrono::seconds(5));
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }

private:
    int saved_;
};

// Spins the event loop until the window is exposed. QTest::qWaitForWindowExposed would sleep 10 ms
// between looks, which would be most of the figure.
bool wait_exposed(QWidget& widget) {
    QElapsedTimer waited;
    waited.start();
    while (!widget.windowHandle() || !widget.windowHandle()->isExposed()) {
        if (waited.elapsed() > 5000) return false;
        QCoreApplication::processEvents();
    }
    return true;
}

class BenchMain : public Main {
public:
    using Main::card_dislay;
    using Main::check_box_list;
    using Main::data;

protected:
    void pause() override {}
};

void BM_ShowBareWindow(benchmark::State& state) {
    for (auto _ : state) {
        QMainWindow window;
        window.setCentralWidget(new QLabel("Vantresk"));
        window.show();
        benchmark::DoNotOptimize(wait_exposed(window));
    }
}
BENCHMARK(BM_ShowBareWindow)->Unit(benchmark::kMicrosecond);

void BM_ShowMain(benchmark::State& state) {
    for (auto _ : state) {
        BenchMain window;
        benchmark::DoNotOptimize(wait_exposed(window));
    }
}
BENCHMARK(BM_ShowMain)->Unit(benchmark::kMicrosecond);

// All five boxes ticked: the most work a card change can do.
void BM_CardChange(benchmark::State& state) {
    StdoutToNull quiet;
    BenchMain window;
    window.game_start();
    for (auto _ : state) {
        window.check_box_list.fill(true);
        window.replace_card();
    }
}
BENCHMARK(BM_CardChange)->Unit(benchmark::kMicrosecond);

void BM_CardChange_Draws(benchmark::State& state) {
    Hand hand = deal(process_engine());
    for (auto _ : state) {
        for (int position = kHandSize; position >= 1; --position)
            hand[position - 1] = draw(process_engine());
        benchmark::DoNotOptimize(hand.data());
    }
}
BENCHMARK(BM_CardChange_Draws)->Unit(benchmark::kMicrosecond);

void BM_CardChange_ShowPictures(benchmark::State& state) {
    BenchMain window;
    window.game_start();
    for (auto _ : state) {
        for (Card& c : window.data)
            c = draw(process_engine());
        window.card_dislay();
    }
}
BENCHMARK(BM_CardChange_ShowPictures)->Unit(benchmark::kMicrosecond);

void BM_CardChange_Evaluate(benchmark::State& state) {
    const Hand hand = deal(process_engine());
    const CardCheck check;
    for (auto _ : state)
        benchmark::DoNotOptimize(check.card_check(hand));
}
BENCHMARK(BM_CardChange_Evaluate)->Unit(benchmark::kMicrosecond);

// One line handed to the writer thread, idle as a card change finds it, until it is written: the
// wall time is the line's way to the descriptor, the CPU time the user interface thread's part.
void BM_CardChange_TraceLine(benchmark::State& state) {
    StdoutToNull quiet;
    const Hand hand = deal(process_engine());
    for (auto _ : state) {
        write_to_stdout(to_string(hand) + "\n");
        wait_for_stdout(std::chrono::seconds(5));
    }
}
BENCHMARK(BM_CardChange_TraceLine)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The pictures the build renders.
    QDir::setCurrent(VANTRESK_CARD_FOLDER_PARENT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
