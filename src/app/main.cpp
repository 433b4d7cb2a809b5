/*
 * Hands the command line to runApplication and exits with its result.
 */
#include "app/App.h"
#include "app/Startup.h"

int main(int argc, char **argv)
{
    return runApplication(argc, argv);
}
