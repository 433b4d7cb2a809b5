#pragma once
// The program's start-up: file types, application object, menus, first window.
int runApplication(int argc, char **argv);
