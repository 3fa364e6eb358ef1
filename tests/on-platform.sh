#!/bin/sh
# Runs one test binary on the window platform TAVRIN_TEST_PLATFORM names when
# ctest starts it, offscreen unless told otherwise (scripts/test --xvfb: xcb).
# Offscreen, the screen is screens/TAVRIN_TEST_SCREEN.json: a 1600 x 1200
# desktop, as the Xvfb runs have, unless a test asks for the laptop's.
QT_QPA_PLATFORM=${TAVRIN_TEST_PLATFORM:-offscreen}
if [ "$QT_QPA_PLATFORM" = offscreen ]; then
    QT_QPA_PLATFORM="offscreen:configfile=$(dirname "$0")/screens/${TAVRIN_TEST_SCREEN:-desktop}.json"
fi
export QT_QPA_PLATFORM
exec "$@"
