#pragma once

namespace tessarine::testing {

// Ends the test program, naming the test, when one test runs longer than the limit: a test that hangs
// then costs minutes and says which it is, where the whole program's own time limit would cost half an
// hour and name only the program. The limit is TESSARINE_TEST_CASE_LIMIT_S seconds (600 unless set; 0
// turns it off), far above what any test takes on a loaded two-core machine.
void limitEachTestsTime();

} // namespace tessarine::testing
