#pragma once

class AppDelegate;
class Shooter;

// The shots of each area, in the order scripts/screenshots takes them. Each function leaves
// the application as it found it (windows closed, settings restored) where it can.
void shootShell(Shooter &shooter, AppDelegate &delegate);
void shootSetup(Shooter &shooter, AppDelegate &delegate);
void shootPages(Shooter &shooter, AppDelegate &delegate);
void shootSettings(Shooter &shooter, AppDelegate &delegate);
void shootHelp(Shooter &shooter, AppDelegate &delegate);
void shootSurfaces(Shooter &shooter, AppDelegate &delegate);
void shootShare(Shooter &shooter, AppDelegate &delegate);
