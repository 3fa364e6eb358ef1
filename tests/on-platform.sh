#!/bin/sh
# Runs one test binary on the window platform TAVRIN_TEST_PLATFORM names when
# ctest starts it, offscreen unless told otherwise (scripts/test --xvfb: xcb).
QT_QPA_PLATFORM=${TAVRIN_TEST_PLATFORM:-offscreen}
export QT_QPA_PLATFORM
exec "$@"
