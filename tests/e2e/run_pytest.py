# SPDX-FileCopyrightText: The Vantresk developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs pytest as ``python3 -m pytest`` would, for CTest: ``run_pytest.py SKIP_CODE ARGS...``.
Where pytest is not installed, says so and exits with SKIP_CODE, which CTest counts as a skip."""
import sys

skip_code = int(sys.argv[1])
try:
    import pytest
except ImportError:
    print("pytest is not installed (python3-pytest): skipped")
    sys.exit(skip_code)
sys.exit(pytest.main(sys.argv[2:]))
