#include "lib/run.h"

int main(int argc, char** argv)
{
    return kelvoran::run(argc, argv);
}
