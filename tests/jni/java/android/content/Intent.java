package android.content;

import java.util.HashMap;
import java.util.Map;

public class Intent {
    private final Map<String, Integer> extras = new HashMap<>();

    void putExtra(String name, int value) { extras.put(name, value); }

    public int getIntExtra(String name, int defaultValue) { return extras.getOrDefault(name, defaultValue); }
}
