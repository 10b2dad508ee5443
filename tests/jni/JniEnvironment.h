#pragma once
#include <jni.h>

namespace VornJniTest {
// The one VM of the test process (JNI allows no second).
JavaVM* Vm();
}  // namespace VornJniTest
