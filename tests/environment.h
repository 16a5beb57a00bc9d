// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Environment variables as the table tests give and read them: a value, or nullopt for a
// variable that is not set.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

using EnvValue = std::optional<std::string>;

inline void put_env(const char* variable, const EnvValue& value) {
    if (value) {
        setenv(variable, value->c_str(), 1);
    } else {
        unsetenv(variable);
    }
}

inline EnvValue read_env(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? EnvValue(value) : std::nullopt;
}
