package android.content;

// Minimal stand-in with the two calls the battery probe makes.
public class Context {
    public Object getSystemService(String name) {
        return "batterymanager".equals(name) ? new android.os.BatteryManager() : null;
    }

    public Intent registerReceiver(BroadcastReceiver receiver, IntentFilter filter) {
        if (receiver != null) throw new IllegalArgumentException("only the sticky query is supported");
        if (!"android.intent.action.BATTERY_CHANGED".equals(filter.action)) return null;
        Intent intent = new Intent();
        intent.putExtra("voltage", 4200);
        return intent;
    }
}
