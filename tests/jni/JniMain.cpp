// The suite runs in a child process with one embedded JVM started with -Xcheck:jni; the parent
// passes its output through and fails when the JVM reported a JNI misuse (an unchecked exception,
// local-reference growth). A canary child makes such misuses on purpose to prove the check works.
#include <gtest/gtest.h>
#include <jni.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "JniEnvironment.h"
#include "engine/java/EmbeddedJvm.h"
#include "engine/java/Interop.h"
#include "engine/java/JniBackend.h"

extern char** environ;

namespace {

// Substrings of the JVM checker's reports; one hit anywhere in the output is a failure. The second
// also covers the local-reference warning that the canary must draw.
const char* const kMisuseMarks[] = {"WARNING in native method", "WARNING: JNI", "FATAL ERROR in native method"};

// Set only in suite mode. It stays null in the parent, which starts no VM, and in the canary,
// which keeps its own pointer.
JavaVM* g_vm = nullptr;

JavaVM* StartVm() {
    Engine::Java::JvmSettings settings;
    if (const char* p = std::getenv("VORN_LIBJVM")) settings.libjvmPath = p;
    settings.options = {std::string("-Djava.class.path=") + VORN_JNI_TEST_CLASSES, "-Xcheck:jni", "-Xrs"};
    return Engine::Java::EmbeddedJvm::Start(settings);
}

struct ChildResult {
    // Stays -1 until waitpid fills it; WIFEXITED is false for -1, so a suite child that never
    // started counts as a failure.
    int status = -1;
    std::string output;
};

ChildResult RunSelf(int argc, char** argv, const char* mode) {
    std::vector<std::string> env;
    // Drops an inherited mode, so the child finds just the one added below; 14 is the length of
    // the prefix with its equals sign.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "VORN_JNI_MODE=", 14) != 0) env.emplace_back(*e);
    env.push_back(std::string("VORN_JNI_MODE=") + mode);
    std::vector<char*> envp;
    // These pointers lead into the strings of env, which must not change from here until the
    // spawn.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or the read loop would not see end of file after
    // the child exits.
    close(fds[1]);
    ChildResult result;
    if (rc != 0) {
        close(fds[0]);
        std::fprintf(stderr, "cannot start the test child: %s\n", std::strerror(rc));
        return result;
    }
    char buf[4096];
    for (;;) {
        // The pipe is drained before waitpid, since a child blocked on a full pipe would never
        // exit.
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(buf, static_cast<std::size_t>(n));
        // Only the suite is echoed as it runs; the canary's warnings are wanted and would read
        // like failures.
        if (std::strcmp(mode, "suite") == 0) std::fwrite(buf, 1, static_cast<std::size_t>(n), stdout);
    }
    close(fds[0]);
    while (waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
    }
    std::fflush(stdout);
    return result;
}

bool HasMisuse(const std::string& output) {
    for (const char* mark : kMisuseMarks)
        if (output.find(mark) != std::string::npos) return true;
    return false;
}

// Deliberate misuse: a call that may throw followed by another JNI call without a check, and local
// references piled up past the frame's capacity.
int RunCanary() {
    JavaVM* vm = StartVm();
    JNIEnv* env = nullptr;
    vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8);
    jclass cls = env->FindClass("com/pirkwell/juvo/unity/UnityJniBridge");
    // The checks after the other calls satisfy the checker, so the one left out further down
    // stands out as the misuse.
    env->ExceptionCheck();
    jmethodID count = env->GetStaticMethodID(cls, "callCount", "()I");
    env->ExceptionCheck();
    env->CallStaticIntMethod(cls, count);
    env->FindClass("java/lang/String");  // no check after the call: flagged
    env->ExceptionCheck();
    // Each pass leaves one more local reference; JNI promises room for 16 unless more is
    // requested, and 64 go well beyond that.
    for (int i = 0; i < 64; ++i) {
        env->NewStringUTF("leak");
        env->ExceptionCheck();
    }
    env->FindClass("java/lang/Object");
    env->ExceptionCheck();
    return 0;
}

}  // namespace

namespace VornJniTest {
JavaVM* Vm() { return g_vm; }
}  // namespace VornJniTest

// Plays three roles, chosen by VORN_JNI_MODE. Without a known mode it is the parent, which runs
// the suite child, then the canary, and turns both results into its exit code. Both mode branches
// leave the process before the parent's part, so children start no children of their own.
int main(int argc, char** argv) {
    const char* mode = std::getenv("VORN_JNI_MODE");
    if (mode && std::strcmp(mode, "canary") == 0) return RunCanary();
    if (mode && std::strcmp(mode, "suite") == 0) {
        ::testing::InitGoogleTest(&argc, argv);
        g_vm = StartVm();
        Engine::Java::SetBackend(std::make_shared<Engine::Java::JniBackend>(g_vm));
        const int rc = RUN_ALL_TESTS();
        // _exit does not flush stdio buffers, so output still waiting in them would be lost to the
        // parent.
        std::fflush(stdout);
        std::fflush(stderr);
        // The JVM cannot be torn down safely with references still held by statics; leave at once.
        _exit(rc);
    }

    ChildResult suite = RunSelf(argc, argv, "suite");
    int failures = 0;
    if (!WIFEXITED(suite.status) || WEXITSTATUS(suite.status) != 0) {
        std::printf("jni_tests: the suite failed (status %d)\n", suite.status);
        ++failures;
    }
    // Checked apart from the exit status, as a suite can pass all its tests and still draw
    // warnings.
    if (HasMisuse(suite.output)) {
        std::printf("jni_tests: the JVM reported JNI misuse (see the warnings above)\n");
        ++failures;
    }
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
    // A listing run skips the canary, which keeps its result line out of the list.
    if (!listing) {
        ChildResult canary = RunSelf(argc, argv, "canary");
        const bool unchecked = canary.output.find("WARNING in native method") != std::string::npos;
        const bool locals = canary.output.find("WARNING: JNI local refs") != std::string::npos;
        if (!unchecked || !locals) {
            std::printf("jni_tests: -Xcheck:jni did not report the canary's misuse (unchecked %d, locals %d):\n%s\n",
                        unchecked, locals, canary.output.c_str());
            ++failures;
        } else {
            std::printf("jni_tests: -Xcheck:jni canary reported as expected\n");
        }
    }
    return failures == 0 ? 0 : 1;
}
