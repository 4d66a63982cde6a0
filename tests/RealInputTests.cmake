# The tests that drive the display's real keyboard or pointer; see tests/CMakeLists.txt.
set_tests_properties(ConnectionHelperTest.TypingIntoThePortBoxKeepsEveryKey
                     ConnectionHelperTest.ADragOfTheHeaderMovesTheDialog
                     PROPERTIES RUN_SERIAL TRUE)
