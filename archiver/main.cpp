#include "dosfiles.h"

int main(int argc, char** argv) {
    console_start(argc, argv);
    end_program();
}
