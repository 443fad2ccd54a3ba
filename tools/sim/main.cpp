#include <iostream>

int main() {
    std::cerr << "brevanti-sim: not available yet\n";
    return 1;
}
