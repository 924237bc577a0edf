// A user's program: counts each "m n s1 s2 e1 e2" line of standard input with
// the installed library and prints "m n s1 s2 e1 e2 -> count", one a line.
#include <pathcount/pathcount.h>

#include <cstdint>
#include <iostream>
#include <string>

int main() {
  std::int32_t m, n, s1, s2, e1, e2;
  std::cout << "pathcount library " << pathcount::version() << '\n';
  while (std::cin >> m >> n >> s1 >> s2 >> e1 >> e2) {
    std::cout << m << ' ' << n << ' ' << s1 << ' ' << s2 << ' ' << e1 << ' ' << e2 << " -> ";
    try {
      std::cout << pathcount::count(m, n, s1, s2, e1, e2) << '\n';
    } catch (const pathcount::out_of_memory& e) {
      std::cout << e.what() << '\n';
      return 1;
    }
  }
  return 0;
}
