// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>
#include <cstddef>

// One adjustment the process makes to Qt for a platform: a row of the table in adjustments.cpp,
// which says what Qt does without it, where that was seen, with which Qt versions it applies,
// how the user overrides it and which test shows its effect.

// A Qt release as major.minor: every patch release of a minor one behaves alike here.
struct QtVersion {
    int major;
    int minor;
};
constexpr bool operator<(QtVersion a, QtVersion b) {
    return a.major != b.major ? a.major < b.major : a.minor < b.minor;
}
constexpr bool operator<=(QtVersion a, QtVersion b) { return !(b < a); }

// "6.8.2" as 6.8; text that is no version as 0.0, which no row covers.
QtVersion read_qt_version(const char* text);
// The Qt the program was built against, and the one it runs with: a Qt 6 program may meet a
// newer Qt than it was built with, never an older one.
constexpr QtVersion kBuiltQt{QT_VERSION_MAJOR, QT_VERSION_MINOR};
QtVersion running_qt();

// The Qt versions the project builds and tests against: Debian 12's (5.15, 6.4), 13's (6.8) and
// unstable's (6.11).
constexpr QtVersion kTestedQt[] = {{5, 15}, {6, 4}, {6, 8}, {6, 11}};
constexpr QtVersion kNewestTestedQt6 = kTestedQt[3];
constexpr bool tested(QtVersion v) {
    for (const QtVersion& t : kTestedQt) {
        if (t.major == v.major && t.minor == v.minor) return true;
    }
    return false;
}
// The last version of a row that Qt has not yet given a cause to stop at.
constexpr QtVersion kAnyLaterQt{99, 99};

// What of Qt a row uses: what Qt documents (environment variables, attributes), or its private
// parts (private headers and classes, private slots called by name), which may change with any
// release. A row of the second kind does nothing outside the tested versions: there, Qt runs as
// it ships.
enum class Reach { documented, private_parts };

// When in the process's life a row acts; each hook may be empty.
struct Hooks {
    void (*before_application)();  // before the QApplication is built
    void (*application_built)();   // once it is, before any window
    void (*leaving)(int status);   // once the event loop has returned
};
constexpr Hooks before_application(void (*hook)()) { return {hook, nullptr, nullptr}; }
constexpr Hooks application_built(void (*hook)()) { return {nullptr, hook, nullptr}; }
constexpr Hooks leaving(void (*hook)(int)) { return {nullptr, nullptr, hook}; }
constexpr Hooks before_and_built(void (*before)(), void (*built)()) {
    return {before, built, nullptr};
}

// Whether the user's value of a row's override variable is a choice the row must leave alone.
using UserChose = bool (*)(const char* variable);
// Set to something other than the empty string: the one meaning for every variable that Qt reads
// with qgetenv().isEmpty() or qEnvironmentVariableIntValue(), where empty and unset are alike.
bool set_to_a_value(const char* variable);

// The one variable with which the user overrides a row, and how its value counts.
struct Override {
    const char* variable;  // nullptr: the user has no say, and needs none
    UserChose user_chose;
};
constexpr Override user_sets(const char* variable) { return {variable, set_to_a_value}; }
constexpr Override no_override{nullptr, nullptr};

struct Adjustment {
    const char* name;
    const char* fault;  // what Qt does without the row
    const char* seen;   // the Qt versions and platforms where that was seen
    QtVersion first;    // the row applies from this Qt
    QtVersion last;     // to this one, each patch release included
    Reach reach;
    Override override;
    const char* effect;  // what its test measures, and which test
    Hooks hooks;
};

// Whether `row` applies to a program built against `built` running with `running`, in the
// environment as the user gave it.
bool applies(const Adjustment& row, QtVersion built, QtVersion running);

// The table, in the order its rows act.
struct AdjustmentTable {
    const Adjustment* rows;
    std::size_t size;
    const Adjustment* begin() const { return rows; }
    const Adjustment* end() const { return rows + size; }
};
AdjustmentTable adjustments();
// The row of that name, or nullptr.
const Adjustment* find_adjustment(const char* name);

// Each walks the table once: decides every row on the environment as the user gave it, before
// any row changes it, then runs the rows' hooks for that moment. Call adjust_qt_before_application
// first thing in main, adjust_qt_once_built once the QApplication exists, and adjust_qt_leaving
// once the event loop has returned.
void adjust_qt_before_application();
void adjust_qt_once_built();
void adjust_qt_leaving(int status);
