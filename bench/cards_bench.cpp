// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Timings of the card core: the hand evaluator against the literal hand rules on every hand, and
// dealing and drawing. After the Google Benchmark output comes a short table of the figures, with
// the literal/fast ratio taken from the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "card.h"
#include "card_check.h"
#include "literal_card_check.h"

// Every allocation in this program goes through here, so the table can show how many heap
// allocations one call makes.
namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// Optimising builds inline these into code that allocated with the operator new above and warn
// that free() does not match it; here it does.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// The time this thread has run: the machine is shared, and wall time would also count the time
// other processes hold the core.
std::int64_t thread_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A hand as five positions in `card`: small enough that millions of them stay cheap to hold.
using Positions = std::array<std::uint8_t, kHandSize>;

// Every hand of five cards, either all different or drawn with repetition, each once, with its
// cards and the hands themselves shuffled: evaluators that branch on the hand pay for every
// misprediction they would make in play, where hands come in random order.
std::vector<Positions> every_hand(bool repetition) {
    std::vector<Positions> hands;
    hands.reserve(repetition ? 3819816 : 2598960);
    const int step = repetition ? 0 : 1;
    for (int a = 0; a < 52; ++a)
        for (int b = a + step; b < 52; ++b)
            for (int c = b + step; c < 52; ++c)
                for (int d = c + step; d < 52; ++d)
                    for (int e = d + step; e < 52; ++e)
                        hands.push_back(Positions{std::uint8_t(a), std::uint8_t(b), std::uint8_t(c),
                                                  std::uint8_t(d), std::uint8_t(e)});
    Engine engine(20261215);
    for (Positions& hand : hands) {
        std::shuffle(hand.begin(), hand.end(), engine);
    }
    std::shuffle(hands.begin(), hands.end(), engine);
    return hands;
}

const std::vector<Positions>& different_hands() {
    static const std::vector<Positions> hands = every_hand(false);
    return hands;
}

const std::vector<Positions>& repeated_hands() {
    static const std::vector<Positions> hands = every_hand(true);
    return hands;
}

// Hands are evaluated a block at a time: a block is filled from the shuffled list untimed, then
// only the evaluation of the block is timed. A block fits in the L2 cache, so the figure is the
// evaluator's, not the memory's, and is long enough that reading the clock costs little.
constexpr std::size_t kBlock = 8192;

void fill(std::vector<Hand>& block, const std::vector<Positions>& hands, std::size_t start,
          std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        for (int k = 0; k < kHandSize; ++k) {
            block[i][k] = card[hands[start + i][k]];
        }
    }
}

// The sum of the name lengths over one pass, per benchmark: both forms must give the same.
std::map<std::string, std::size_t> g_checksums;

template <class Check>
void evaluate(benchmark::State& state, const std::vector<Positions>& hands, Check check,
              const std::string& name) {
    std::vector<Hand> block(kBlock, Hand(kHandSize, card[0]));
    std::size_t checksum = 0;
    for (auto _ : state) {
        checksum = 0;
        std::int64_t timed = 0;
        for (std::size_t start = 0; start < hands.size(); start += kBlock) {
            const std::size_t n = std::min(kBlock, hands.size() - start);
            fill(block, hands, start, n);
            const std::int64_t begin = thread_ns();
            for (std::size_t i = 0; i < n; ++i) {
                checksum += check(block[i]).size();
            }
            benchmark::DoNotOptimize(checksum);
            timed += thread_ns() - begin;
        }
        state.SetIterationTime(double(timed) * 1e-9);
    }
    g_checksums[name] = checksum;
    state.SetItemsProcessed(state.iterations() * std::int64_t(hands.size()));
    state.counters["per_call"] =
        benchmark::Counter(double(hands.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

// Function objects rather than function pointers, so each evaluator is called directly, the way
// the game calls it, and not through a pointer.
const auto fast = [](const Hand& hand) { return CardCheck().card_check(hand); };
const auto literal = [](const Hand& hand) { return literal_card_check(hand); };

void bm_deal(benchmark::State& state) {
    Engine engine(20261215);
    for (auto _ : state) {
        Hand hand = deal(engine);
        benchmark::DoNotOptimize(hand.data());
        benchmark::ClobberMemory();
    }
}

void bm_draw(benchmark::State& state) {
    Engine engine(20261215);
    for (auto _ : state) {
        Card c = draw(engine);
        benchmark::DoNotOptimize(c);
    }
}

// Heap allocations made by `call` per call, over `calls` calls.
template <class Call>
double allocations_per_call(long calls, Call call) {
    const long before = g_allocations.load();
    for (long i = 0; i < calls; ++i) {
        call(i);
    }
    return double(g_allocations.load() - before) / double(calls);
}

struct Allocations {
    long evaluated = 0;  // hands given to each evaluator
    double fast = 0, literal = 0, deal = 0, draw = 0;
};

Allocations count_allocations() {
    std::vector<Positions> hands = different_hands();
    hands.insert(hands.end(), repeated_hands().begin(), repeated_hands().end());
    Hand hand(kHandSize, card[0]);  // refilled in place, which allocates nothing
    std::size_t sum = 0;
    const auto evaluate_each = [&](auto check) {
        return allocations_per_call(long(hands.size()), [&](long i) {
            for (int k = 0; k < kHandSize; ++k) {
                hand[k] = card[hands[std::size_t(i)][k]];
            }
            sum += check(hand).size();
        });
    };
    Allocations a;
    a.evaluated = long(hands.size());
    a.fast = evaluate_each(fast);
    a.literal = evaluate_each(literal);
    benchmark::DoNotOptimize(sum);
    Engine engine(1);
    a.deal = allocations_per_call(10000, [&](long) {
        Hand h = deal(engine);
        benchmark::DoNotOptimize(h.data());
    });
    a.draw = allocations_per_call(10000, [&](long) {
        Card c = draw(engine);
        benchmark::DoNotOptimize(c);
    });
    return a;
}

// The console output, plus each benchmark's nanoseconds per call, its median when the runs are
// repeated: from the per_call counter where the benchmark keeps its own time, else CPU time.
class TableReporter : public benchmark::ConsoleReporter {
public:
    TableReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) {
                continue;
            }
            const std::string& name = run.run_name.function_name;
            if (!median && repetitions_.count(name) != 0) {
                continue;
            }
            const auto counter = run.counters.find("per_call");
            ns_[name] = counter != run.counters.end()
                            ? counter->second.value * 1e9
                            : run.GetAdjustedCPUTime() *
                                  benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                  benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (median) {
                repetitions_[name] = run.repetitions;
            }
        }
    }

    // Nanoseconds per call, or a negative number when the benchmark did not run.
    double ns(const std::string& name) const {
        const auto it = ns_.find(name);
        return it == ns_.end() ? -1 : it->second;
    }
    std::int64_t repetitions() const {
        return repetitions_.empty() ? 1 : repetitions_.begin()->second;
    }

private:
    std::map<std::string, double> ns_;
    std::map<std::string, std::int64_t> repetitions_;
};

std::string with_commas(long n) {
    std::string digits = std::to_string(n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(std::size_t(i), ",");
    }
    return digits;
}

void print_table(const TableReporter& r, const Allocations& a) {
    const std::int64_t reps = r.repetitions();
    std::printf("\nCards: %s, CPU time\n",
                reps > 1 ? ("median of " + std::to_string(reps) + " runs").c_str() : "one run");
    std::printf("%-62s %8s  %s\n", "figure", "ns/call", "literal/card_check");
    const auto row = [&](const std::string& figure, const std::string& name,
                         const std::string& fast_name = {}) {
        const double ns = r.ns(name);
        if (ns < 0) {
            return;
        }
        std::printf("%-62s %8.2f", figure.c_str(), ns);
        if (!fast_name.empty() && r.ns(fast_name) > 0) {
            std::printf("  %.1fx", ns / r.ns(fast_name));
        }
        std::printf("\n");
    };
    row("card_check, " + with_commas(long(different_hands().size())) +
            " hands of 5 different cards, shuffled",
        "card_check/different");
    row("literal form, the same hands", "literal/different", "card_check/different");
    row("card_check, " + with_commas(long(repeated_hands().size())) +
            " hands drawn with repetition, shuffled",
        "card_check/repeated");
    row("literal form, the same hands", "literal/repeated", "card_check/repeated");
    row("deal", "deal");
    row("draw", "draw");
    std::printf("heap allocations per call: card_check %g, literal form %g, deal %g, draw %g\n",
                a.fast, a.literal, a.deal, a.draw);
    std::printf("  (the evaluators counted over %s hands each)\n",
                with_commas(a.evaluated).c_str());

    const double fast_ns = r.ns("card_check/different"), literal_ns = r.ns("literal/different");
    if (fast_ns > 0 && literal_ns > 0) {
        const double ratio = literal_ns / fast_ns;
        std::printf(
            "card_check is %.1fx faster than the literal form on shuffled hands of 5 "
            "different cards: the 10x target is %s\n",
            ratio, ratio >= 10 ? "met" : "NOT met");
    }
    for (const char* set : {"different", "repeated"}) {
        const auto f = g_checksums.find(std::string("card_check/") + set);
        const auto l = g_checksums.find(std::string("literal/") + set);
        if (f != g_checksums.end() && l != g_checksums.end() && f->second != l->second) {
            std::printf("WARNING: the two forms disagree on the %s hands\n", set);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const Allocations allocations = count_allocations();

    benchmark::RegisterBenchmark("card_check/different", [](benchmark::State& state) {
        evaluate(state, different_hands(), fast, "card_check/different");
    })->UseManualTime();
    benchmark::RegisterBenchmark("literal/different", [](benchmark::State& state) {
        evaluate(state, different_hands(), literal, "literal/different");
    })->UseManualTime();
    benchmark::RegisterBenchmark("card_check/repeated", [](benchmark::State& state) {
        evaluate(state, repeated_hands(), fast, "card_check/repeated");
    })->UseManualTime();
    benchmark::RegisterBenchmark("literal/repeated", [](benchmark::State& state) {
        evaluate(state, repeated_hands(), literal, "literal/repeated");
    })->UseManualTime();
    benchmark::RegisterBenchmark("deal", bm_deal);
    benchmark::RegisterBenchmark("draw", bm_draw);

    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_table(reporter, allocations);
    benchmark::Shutdown();
    return 0;
}
