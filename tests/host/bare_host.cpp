// A host without any Qt application object of its own: the module must bring its own, open a
// modeless summary on it and take everything down again in LibExit.

#include <libpq-fe.h>

#include <cstdint>
#include <cstdio>
#include <dlfcn.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_host MODULE.so\n");
        return 2;
    }
    PGconn *conn = PQconnectdb("");
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "bare_host: %s", PQerrorMessage(conn));
        return 1;
    }
    void *module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "bare_host: %s\n", dlerror());
        return 1;
    }
    auto dbSync = reinterpret_cast<void (*)(int32_t, void *, int32_t)>(dlsym(module, "DBSync"));
    auto abre = reinterpret_cast<void (*)(int32_t, bool)>(
        dlsym(module, "Ex_F_ResumoVendasLinhaProduto"));
    auto libExit = reinterpret_cast<void (*)()>(dlsym(module, "LibExit"));
    if (!dbSync || !abre || !libExit) {
        std::fprintf(stderr, "bare_host: missing entry point\n");
        return 1;
    }
    dbSync(0, conn, 0);
    abre(0, false);
    libExit();
    dlclose(module);
    // The connection is still the host's and still open.
    PGresult *res = PQexec(conn, "select 1");
    const bool open = PQresultStatus(res) == PGRES_TUPLES_OK;
    PQclear(res);
    PQfinish(conn);
    std::printf(open ? "ok\n" : "connection lost\n");
    return open ? 0 : 1;
}
