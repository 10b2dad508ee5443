package com.pirkwell.juvo.unity;

import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;

// Stand-in for the host application's bridge: records every call as text the native test reads back.
public class UnityJniBridge {
    public static final UnityJniBridge INSTANCE = new UnityJniBridge();

    private static final List<String> calls = new ArrayList<>();
    private static final List<WeakReference<Object>> tokens = new ArrayList<>();
    private static String appInfo = "{\"Params\":[\"dev\",\"1.0\",\"ch\",\"2.3.4\",\"http://127.0.0.1\"]}";
    private static String characterConfigPath = "/data/CustomAvatarData.json";
    private static boolean failArmed;
    private static String failMessage;

    private static synchronized void record(String method, Object... args) {
        if (failArmed) {
            failArmed = false;
            throw new IllegalStateException(failMessage);
        }
        StringBuilder b = new StringBuilder(method).append('(');
        for (int i = 0; i < args.length; ++i) {
            if (i > 0) b.append(", ");
            Object a = args[i];
            if (a == null) b.append("null");
            else if (a instanceof String) b.append('"').append((String) a).append('"');
            else b.append(a);
        }
        calls.add(b.append(')').toString());
    }

    // Test controls.
    public static synchronized int callCount() { return calls.size(); }
    public static synchronized String callAt(int i) { return calls.get(i); }
    public static synchronized void clearCalls() { calls.clear(); }
    public static synchronized void setAppInfo(String text) { appInfo = text; }
    public static synchronized void setCharacterConfigPath(String text) { characterConfigPath = text; }
    // The next recorded call throws IllegalStateException with this message (null allowed).
    public static synchronized void failNext(String message) { failArmed = true; failMessage = message; }

    // Code points of a string as lower-case hex, or "null".
    public static String describe(String s) {
        if (s == null) return "null";
        StringBuilder b = new StringBuilder();
        s.codePoints().forEach(cp -> { if (b.length() > 0) b.append(' '); b.append(Integer.toHexString(cp)); });
        return b.toString();
    }
    public static String sample() { return "\u8def\u5f84/\ud83c\udfa4"; }
    public static String loneSurrogate() { return "a\ud83cb"; }
    public static String nothing() { return null; }
    public static long twice(long v) { return v * 2; }
    public static float half(float v) { return v / 2; }
    public static int liveThreads() { return Thread.getAllStackTraces().size(); }

    // A fresh object per call, watched weakly: a native side that leaks references keeps them alive.
    public static synchronized Object token() {
        Object o = new Object();
        tokens.add(new WeakReference<>(o));
        return o;
    }
    public static synchronized int liveTokens() {
        for (int i = 0; i < 5; ++i) System.gc();
        int n = 0;
        for (WeakReference<Object> w : tokens) if (w.get() != null) ++n;
        return n;
    }
    public static synchronized void clearTokens() { tokens.clear(); }

    // The host notifications and queries.
    public void unityLoadComplete(int code) { record("unityLoadComplete", code); }
    public void unityUpdateError(int code, String url, String errorInfo) { record("unityUpdateError", code, url, errorInfo); }
    public String unityGetAppInfo() { record("unityGetAppInfo"); synchronized (UnityJniBridge.class) { return appInfo; } }
    public String unityGetCharacterConfigPath() {
        record("unityGetCharacterConfigPath");
        synchronized (UnityJniBridge.class) { return characterConfigPath; }
    }
    public void unitySwitchSceneComplete(int sceneIndex, int errCode) { record("unitySwitchSceneComplete", sceneIndex, errCode); }
    public void unityResourcesUpdate(float progress, String info) { record("unityResourcesUpdate", progress, info); }
    public void unitySetStageInfo(String stageInfo, String stageName) { record("unitySetStageInfo", stageInfo, stageName); }
    public void unitySetQualitySettings(int qualityLevel, boolean enableTaa, boolean highRefreshRate) {
        record("unitySetQualitySettings", qualityLevel, enableTaa, highRefreshRate);
    }
    public void unityGetModelIcon(String characterID) { record("unityGetModelIcon", characterID); }
    public void unitySetCurrentSceneType(int sceneIndex) { record("unitySetCurrentSceneType", sceneIndex); }
    public void unityCharacterCustomizationComplete(String configPath, String photoPath) {
        record("unityCharacterCustomizationComplete", configPath, photoPath);
    }
    public void unitySetCustomCharacterBtnActive(boolean show) { record("unitySetCustomCharacterBtnActive", show); }
    public boolean CheckAssetExist(String path) { record("CheckAssetExist", path); return path != null && path.endsWith(".bundle"); }
}
