/*
 * Makes a throwaway set of TLS certificates by running openssl through the shell, and finds a
 * loopback port that refuses connections. The first call of Certs::get builds one static Made,
 * whose constructor creates the folder, then the authority, then what it signs; the destructor
 * removes the folder at exit. A step that fails throws, so a caller gets the full set or an
 * exception.
 */
#include "support/net_support.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace test_support {

namespace {

// The parentheses form a subshell, so the redirection silences every command of an && chain rather
// than the last one alone.
void run(const std::string& command) {
  if (std::system(("(" + command + ") >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

struct Made : Certs {
  Made() {
    char tmpl[] = "/tmp/varnelo-net-certs-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    dir = tmpl;
    ca = dir + "/ca.pem";
    key = dir + "/server.key";
    good = dir + "/good.pem";
    wrong_host = dir + "/wrong_host.pem";
    expired = dir + "/expired.pem";
    self_signed = dir + "/self_signed.pem";
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // The authority comes first: the signing commands below read both ca.pem and ca.key.
    run("cd " + dir + " && openssl req -x509 " + ec + " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Varnelo Test CA'"
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
    run("cd " + dir + " && openssl req " + ec + " -keyout server.key -out server.csr -subj /CN=localhost");
    run("cd " + dir + " && printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > local.ext");
    run("cd " + dir + " && printf 'subjectAltName=DNS:elsewhere.invalid\\n' > other.ext");
    const std::string sign = "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial";
    run("cd " + dir + " && " + sign + " -days 2 -extfile local.ext -out good.pem");
    run("cd " + dir + " && " + sign + " -days 2 -extfile other.ext -out wrong_host.pem");
    // Valid from now until a day ago: expired on arrival.
    run("cd " + dir + " && " + sign + " -days -1 -extfile local.ext -out expired.pem");
    // openssl rehash adds links named after the subject hash, which is how OpenSSL finds an issuer
    // in a folder.
    ca_folder = dir + "/hashed";
    run("mkdir " + ca_folder + " && cp " + ca + " " + ca_folder + "/ && openssl rehash " + ca_folder);
    run("cd " + dir + " && openssl req -x509 -key server.key -out self_signed.pem -days 2 -subj /CN=localhost"
        " -addext subjectAltName=DNS:localhost,IP:127.0.0.1");
  }
  ~Made() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

}  // namespace

const Certs& Certs::get() {
  static Made made;
  return made;
}

int closed_port() {
  // Bind to get a free port, then close: nothing listens there afterwards.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick; getsockname then reads back its choice.
  addr.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace test_support
