#pragma once
// Java interop: the interface the system calls through, its value and reference types, and the two
// backends (the in-process fake and JNI) with the embedded-JVM launcher.
#include "engine/java/EmbeddedJvm.h"
#include "engine/java/FakeBackend.h"
#include "engine/java/Interop.h"
#include "engine/java/JavaException.h"
#include "engine/java/JniBackend.h"
#include "engine/java/Player.h"
#include "engine/java/Ref.h"
#include "engine/java/Utf16.h"
#include "engine/java/Value.h"
