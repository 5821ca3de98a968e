/* The floor for sending a picture: a minimal CGI program that writes a
 * picture header and then copies the file named by QUERY_STRING to standard
 * output, 64 KB at a time.  Nothing is chosen, traced or recorded. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int WriteAll(const char *data, size_t size) {
  while (size > 0) {
    ssize_t n = write(1, data, size);
    if (n <= 0) return -1;
    data += n;
    size -= (size_t)n;
  }
  return 0;
}

int main(void) {
  const char *path = getenv("QUERY_STRING");
  int fd = path ? open(path, O_RDONLY) : -1;
  if (fd < 0) return 1;
  static const char header[] = "HTTP/1.0 200 OK\r\ncontent-type: image/jpeg\r\n\r\n";
  if (WriteAll(header, sizeof header - 1) != 0) return 1;
  static char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    if (WriteAll(buffer, (size_t)n) != 0) return 1;
  return n < 0;
}
