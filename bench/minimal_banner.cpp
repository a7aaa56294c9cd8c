// The smallest C++ program that does what quorvel does before its first
// turn: print the banner through std::cout, with the same shared libraries
// loaded. The start-up cost to compare against.

#include <iostream>

int main() {
  std::cout << "Year 11 Quorvel v1 (26/03/09)\n"
               "Please report any bugs or unanswerable questions.\n";
  return 0;
}
