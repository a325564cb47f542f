#pragma once

// Each runs one test class of the window's tests with Qt Test's arguments; returns its status.
int runCatalogueTest(int argc, char** argv);
int runWindowTest(int argc, char** argv);
int runCommandsTest(int argc, char** argv);
int runDialogsTest(int argc, char** argv);
int runSummaryTest(int argc, char** argv);
int runOffsetTest(int argc, char** argv);
int runFirstUseTest(int argc, char** argv);
