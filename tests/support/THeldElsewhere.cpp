/*
 * Forks a child that opens and holds a file, then answers questions about it over its pipes. The
 * constructor waits for the child's first byte, so Held is settled when it returns; Told sends one
 * byte and takes one answer.
 */
#include "THeldElsewhere.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const THold ByFlock = {O_RDWR, [](int Fd) { return ::flock(Fd, LOCK_EX) == 0; }};

THeldElsewhere::THeldElsewhere(const std::filesystem::path& File, const THold& How)
    : FHolder([&File, &How](int In, int Out) {
          // Only calls that are safe after a fork.
          const int Fd = ::open(File.c_str(), How.Access | O_CLOEXEC);
          const char Held = Fd >= 0 && How.Take(Fd) ? 'y' : 'n';
          (void)!::write(Out, &Held, 1);
          // At the pipe's end the read gives 0, the child exits, and the system closes Fd with it.
          char Asked;
          while (::read(In, &Asked, 1) == 1) {
              const char Told = How.Tell ? How.Tell(Fd) : '?';
              (void)!::write(Out, &Told, 1);
          }
          return 0;
      })
{
    FHeld = FHolder.Hear("the holder said nothing of its hold") == 'y';
}

char THeldElsewhere::Told() const
{
    if (!FHolder.Say('?'))
        return 0;
    return FHolder.Hear("the holder said nothing of what it sees").value_or(0);
}
