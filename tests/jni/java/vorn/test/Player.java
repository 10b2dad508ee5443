package vorn.test;

// Stand-in for the engine's player class that holds the current activity.
public class Player {
    public static android.app.Activity currentActivity = new android.app.Activity();
}
