package android.os;

public class BatteryManager {
    public int getIntProperty(int id) {
        switch (id) {
            case 1: return 1500000;  // charge counter, micro-ampere-hours
            case 2: return 450000;   // current now, micro-amperes
            case 4: return 50;       // capacity, percent
            default: return Integer.MIN_VALUE;
        }
    }
}
