#pragma once

// Hand-written records in the shape the contract generator emits: every kind and flag, a plain
// record, a recursive one, two types sharing an XML name, and an observed one whose destructor
// leaves a trace.

#include "soap/InvokableRegistry.h"
#include "soap/Remotable.h"
#include "soap/TypeRegistry.h"

#include <span>
#include <string>
#include <vector>

namespace erp::soap::test {

inline constexpr std::string_view kNsA = "http://example.test/2004/07/Dominio.A";
inline constexpr std::string_view kNsB = "http://example.test/2004/07/Dominio.B";
inline constexpr std::string_view kNsArr = "http://example.test/2003/10/Serialization/Arrays";
inline constexpr std::string_view kNsRpc = "urn:T_KRX";

enum class TipoConta : std::uint8_t { Corrente, Poupanca, Salario };
inline std::span<const std::string_view> enumLiterals(TipoConta)
{
    static constexpr std::string_view literals[] = {"Corrente", "Poupança", "Salario"};
    return literals;
}

/// Traces the destruction of observed records, in order.
std::vector<std::string> &destructionLog();

/// A record whose destructor records its name.
class Observado : public Remotable
{
public:
    ~Observado() override { destructionLog().push_back(FNome); }
    static const RecordInfo &staticRecordInfo();
    const RecordInfo &recordInfo() const override { return staticRecordInfo(); }

    std::string FNome;
    bool FNome_Specified = false;
};

/// Every kind, optional (and nillable where the contracts make it so).
class Tudo : public Remotable
{
public:
    ~Tudo() override { destroyOwned(*this, staticRecordInfo()); }
    static const RecordInfo &staticRecordInfo();
    const RecordInfo &recordInfo() const override { return staticRecordInfo(); }

    const std::string &Texto() const { return FTexto; }
    void setTexto(std::string value)
    {
        FTexto = std::move(value);
        FTexto_Specified = true;
    }
    bool Texto_Specified() const { return FTexto_Specified; }

    Observado *Filho() const { return FFilho.get(); }
    std::unique_ptr<Observado> setFilho(std::unique_ptr<Observado> value)
    {
        std::swap(FFilho, value);
        FFilho_Specified = true;
        return value;
    }

    XSDecimal *Valor() const { return FValor.get(); }
    std::unique_ptr<XSDecimal> setValor(std::unique_ptr<XSDecimal> value)
    {
        std::swap(FValor, value);
        FValor_Specified = true;
        return value;
    }

    AnyValue FAny;
    bool FAny_Specified = false;
    bool FAtivo = false;
    bool FAtivo_Specified = false;
    std::uint8_t FByte = 0;
    bool FByte_Specified = false;
    std::unique_ptr<XSDateTime> FData;
    bool FData_Specified = false;
    std::vector<TipoConta> FEnums;
    bool FEnums_Specified = false;
    std::unique_ptr<Observado> FFilho;
    bool FFilho_Specified = false;
    std::vector<std::unique_ptr<Observado>> FFilhos;
    bool FFilhos_Specified = false;
    std::int32_t FInteiro = 0;
    bool FInteiro_Specified = false;
    std::vector<std::int32_t> FInteiros;
    bool FInteiros_Specified = false;
    std::int64_t FLongo = 0;
    bool FLongo_Specified = false;
    double FReal = 0;
    bool FReal_Specified = false;
    std::int16_t FShort = 0;
    bool FShort_Specified = false;
    std::string FTexto;
    bool FTexto_Specified = false;
    std::vector<std::string> FTextos;
    bool FTextos_Specified = false;
    TipoConta FTipo{};
    bool FTipo_Specified = false;
    std::unique_ptr<XSDecimal> FValor;
    bool FValor_Specified = false;
};
class TudoElement : public Tudo
{};

/// Plain elements only: always written, no specified flags.
class Simples : public Remotable
{
public:
    static const RecordInfo &staticRecordInfo();
    const RecordInfo &recordInfo() const override { return staticRecordInfo(); }

    std::string Fchave;
    std::int32_t Fnumero = 0;
    TipoConta Ftipo{};
    std::unique_ptr<XSDateTime> Fdata;
};

/// A record that nests itself.
class No : public Remotable
{
public:
    ~No() override { destroyOwned(*this, staticRecordInfo()); }
    static const RecordInfo &staticRecordInfo();
    const RecordInfo &recordInfo() const override { return staticRecordInfo(); }

    std::unique_ptr<No> FFilho;
    bool FFilho_Specified = false;
    std::int32_t FNivel = 0;
    bool FNivel_Specified = false;
};

/// Owner of observed records: array first, then the object fields in field order.
class Dono : public Remotable
{
public:
    ~Dono() override { destroyOwned(*this, staticRecordInfo()); }
    static const RecordInfo &staticRecordInfo();
    const RecordInfo &recordInfo() const override { return staticRecordInfo(); }

    std::unique_ptr<Observado> FA;
    bool FA_Specified = false;
    std::unique_ptr<Observado> FB;
    bool FB_Specified = false;
    std::vector<std::unique_ptr<Observado>> FItens;
    bool FItens_Specified = false;
};

/// Unqualified elements and an unbounded array written without a wrapper.
class Campo : public Remotable
{
public:
    static const RecordInfo &staticRecordInfo();
    const RecordInfo &recordInfo() const override { return staticRecordInfo(); }

    std::string Fkey;
    bool Fkey_Specified = false;
    std::string Fvalue;
    bool Fvalue_Specified = false;
};
class Lista : public Remotable
{
public:
    ~Lista() override { destroyOwned(*this, staticRecordInfo()); }
    static const RecordInfo &staticRecordInfo();
    const RecordInfo &recordInfo() const override { return staticRecordInfo(); }

    std::string Fcontext;
    bool Fcontext_Specified = false;
    std::vector<std::unique_ptr<Campo>> Ffields;
    bool Ffields_Specified = false;
};

namespace a {
/// `Pedido` of the first namespace.
class Pedido : public Remotable
{
public:
    static const RecordInfo &staticRecordInfo();
    const RecordInfo &recordInfo() const override { return staticRecordInfo(); }
    std::string FNumero;
    bool FNumero_Specified = false;
};
} // namespace a
namespace b {
/// `Pedido` of the second namespace: another type under the same XML name.
class Pedido : public Remotable
{
public:
    static const RecordInfo &staticRecordInfo();
    const RecordInfo &recordInfo() const override { return staticRecordInfo(); }
    std::int32_t FCodigo = 0;
    bool FCodigo_Specified = false;
};
} // namespace b

/// A plain RPC struct.
class NotaRpc : public Remotable
{
public:
    static const RecordInfo &staticRecordInfo();
    const RecordInfo &recordInfo() const override { return staticRecordInfo(); }
    std::string Fchave;
    std::int32_t Fnumero = 0;
};

/// Registers every test type in `types`, in the contracts' order (record, item names, element).
void registerTestTypes(RemotableTypeRegistry &types);

/// Registers the document/literal interface "ICargas" with its operation "BuscarNota".
void registerCargas(InvokableRegistry &interfaces);

/// The document/literal reply of "BuscarNota": an Observado named `nome`.
std::string notaLiteral(const std::string &nome);

} // namespace erp::soap::test
