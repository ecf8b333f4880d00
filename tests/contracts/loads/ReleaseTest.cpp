// What a record frees when it goes, and in which order: its arrays of records element by element,
// then its object fields in field order. Logged records note their own end together with the state
// of the record that holds them at that moment.

#include "LoadServiceTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace erp::soap;
namespace Carga = Dominio::ObjetosDeValor::WebService::Carga;
namespace CargaCancelamento = Dominio::ObjetosDeValor::WebService::CargaCancelamento;
namespace Frete = Dominio::ObjetosDeValor::Embarcador::Frete;
namespace NFe = Dominio::ObjetosDeValor::Embarcador::NFe;
namespace Pedido = Dominio::ObjetosDeValor::Embarcador::Pedido;
namespace Frota = Dominio::ObjetosDeValor::Embarcador::Frota;
namespace Logistica = Dominio::ObjetosDeValor::Embarcador::Logistica;
namespace Pessoas = Dominio::ObjetosDeValor::Embarcador::Pessoas;

/// The owned fields of a record as they stand, in field order: `Name[x-]` for an array of records (x: a slot that
/// holds its record, -: a nulled slot), `Name:x` or `Name:-` for an object field. Unowned fields
/// are left out.
std::string ownedState(const Remotable &record)
{
    // The field accessors take a mutable record. The cast serves only to reach them; nothing is
    // written through it, which matters because the record may be in the middle of its
    // destruction.
    auto &r = const_cast<Remotable &>(record);
    std::string out;
    for (const FieldInfo &f : record.recordInfo().fields) {
        const ValueType &t = *f.type;
        void *member = f.member(r);
        // The kind is tested before `item` is looked at, so `item` is only read for arrays. Arrays
        // of strings, numbers or enumerations fail the second test and are left out.
        if (t.kind == Kind::Array && t.item->kind == Kind::Record) {
            out += " " + std::string(f.name) + "[";
            // An array without elements gives "Name[]". This is how the expected logs tell an
            // array that was already cleared from one whose slots are nulled but still there, such
            // as "Name[--]".
            for (std::size_t i = 0; i < t.size(member); ++i)
                out += t.item->record(t.at(member, i)) ? "x" : "-";
            out += "]";
        } else if (t.kind == Kind::Record) {
            out += " " + std::string(f.name) + (t.record(member) ? ":x" : ":-");
        } else if (t.kind == Kind::Decimal) {
            // Decimals and date-times are owned through a unique_ptr, and `member` is the address
            // of that pointer, not of the value. The cast is valid only as long as fields of this
            // kind are stored that way.
            out += " " + std::string(f.name)
                   + (*static_cast<std::unique_ptr<XSDecimal> *>(member) ? ":x" : ":-");
        } else if (t.kind == Kind::DateTime) {
            out += " " + std::string(f.name)
                   + (*static_cast<std::unique_ptr<XSDateTime> *>(member) ? ":x" : ":-");
        }
    }
    return out;
}

using Log = std::vector<std::string>;

/// A record of type R that notes its end in `log`, with the state of `holder` at that moment.
template<class R>
class Logged : public R
{
public:
    // `log` and `holder` are not owned. The log has to outlive the record, and the holder has to
    // be still readable when the record ends, which is the case when the holder's own destructor
    // frees it. Without a holder only the label is noted.
    Logged(Log &log, std::string label, const Remotable *holder = nullptr)
        : m_log(log)
        , m_label(std::move(label))
        , m_holder(holder)
    {}
    // Runs before the destructor of R, so a record is logged before anything it owns: a parent's
    // label comes ahead of its children's. The `override` makes the compiler confirm that R has a
    // virtual destructor, without which deletion through a pointer to R would not come here.
    ~Logged() override { m_log.push_back(m_label + (m_holder ? ownedState(*m_holder) : "")); }

private:
    Log &m_log;
    std::string m_label;
    const Remotable *m_holder;
};

// Returns the pointer as unique_ptr<R>, so the result can be handed to the records' setters and
// put in their arrays like an ordinary record.
template<class R>
std::unique_ptr<R> logged(Log &log, std::string label, const Remotable *holder = nullptr)
{
    return std::make_unique<Logged<R>>(log, std::move(label), holder);
}

// The value does not matter to these tests; the state only shows whether a decimal is present.
std::unique_ptr<XSDecimal> decimal()
{
    return std::make_unique<XSDecimal>("1.5");
}

std::unique_ptr<XSDateTime> dateTime()
{
    return std::make_unique<XSDateTime>("2024-05-01T08:00:00");
}

TEST(LoadServiceRelease, LoadCancellationFreesEndorsementsThenCtesThenItsObjects)
{
    Log log;
    auto carga = std::make_unique<CargaCancelamento::EnvioCancelamentoCarga>();
    // Taken while the record is still empty, because each child needs its holder's address at
    // construction. The record itself does not move, so the address holds until the reset.
    const Remotable *c = carga.get();
    std::vector<std::unique_ptr<CargaCancelamento::EnvioCancelamentoAverbacaoCTe>> averbacoes;
    averbacoes.push_back(logged<CargaCancelamento::EnvioCancelamentoAverbacaoCTe>(log, "a1", c));
    averbacoes.push_back(logged<CargaCancelamento::EnvioCancelamentoAverbacaoCTe>(log, "a2", c));
    carga->setAverbacaoCTes(std::move(averbacoes));
    std::vector<std::unique_ptr<CargaCancelamento::EnvioCancelamentoCTe>> ctes;
    ctes.push_back(logged<CargaCancelamento::EnvioCancelamentoCTe>(log, "c1", c));
    ctes.push_back(logged<CargaCancelamento::EnvioCancelamentoCTe>(log, "c2", c));
    carga->setCTes(std::move(ctes));
    carga->setDataCancelamento(dateTime());
    carga->setJustificativa(
        logged<Dominio::ObjetosDeValor::Embarcador::Financeiro::Justificativa>(log, "j", c));
    carga->setJustificativaCancelamento(
        logged<CargaCancelamento::JustificativaCancelamento>(log, "jc", c));

    carga.reset();
    // None of the object fields is freed while the arrays are being emptied, so the first four
    // entries share this ending.
    const std::string objects = " DataCancelamento:x Justificativa:x JustificativaCancelamento:x";
    // Each record's slot is nulled before the record is destroyed: at "a1" the state is [-x], at
    // "a2" it is [--]. The first array is empty by the time "c1" goes. The date is freed next and
    // leaves no entry of its own, but "j" already sees it as gone.
    EXPECT_EQ(log,
              (Log{"a1 AverbacaoCTes[-x] CTes[xx]" + objects,
                   "a2 AverbacaoCTes[--] CTes[xx]" + objects,
                   "c1 AverbacaoCTes[] CTes[-x]" + objects,
                   "c2 AverbacaoCTes[] CTes[--]" + objects,
                   "j AverbacaoCTes[] CTes[] DataCancelamento:- Justificativa:-"
                   " JustificativaCancelamento:x",
                   "jc AverbacaoCTes[] CTes[] DataCancelamento:- Justificativa:-"
                   " JustificativaCancelamento:-"}));
}

TEST(LoadServiceRelease, OrderInvoiceFreesProductsThenDateThenParties)
{
    Log log;
    auto nota = std::make_unique<Carga::NotaFiscal>();
    const Remotable *n = nota.get();
    std::vector<std::unique_ptr<Pedido::Produto>> produtos;
    produtos.push_back(logged<Pedido::Produto>(log, "p1", n));
    nota->setProdutos(std::move(produtos));
    nota->setDataEmissao(dateTime());
    nota->setDestinatario(logged<Pessoas::Pessoa>(log, "destinatario", n));
    nota->setEmitente(logged<Pessoas::Pessoa>(log, "emitente", n));
    nota->setPeso(decimal());

    nota.reset();
    // Produtos comes after the parties in field order and is still freed first, because arrays of
    // records go ahead of the object fields. Peso follows the parties and is therefore present in
    // all three entries. Valor and ValorFrete were not set and show "-" from the start.
    EXPECT_EQ(log,
              (Log{"p1 DataEmissao:x Destinatario:x Emitente:x Peso:x Produtos[-] Valor:-"
                   " ValorFrete:-",
                   "destinatario DataEmissao:- Destinatario:- Emitente:x Peso:x Produtos[]"
                   " Valor:- ValorFrete:-",
                   "emitente DataEmissao:- Destinatario:- Emitente:- Peso:x Produtos[] Valor:-"
                   " ValorFrete:-"}));
}

TEST(LoadServiceRelease, FreightValueFreesComponentsDecimalsTaxesInFieldOrder)
{
    Log log;
    auto frete = std::make_unique<Frete::FreteValor>();
    const Remotable *f = frete.get();
    std::vector<std::unique_ptr<Frete::ComponenteAdicional>> componentes;
    componentes.push_back(logged<Frete::ComponenteAdicional>(log, "k1", f));
    componentes.push_back(logged<Frete::ComponenteAdicional>(log, "k2", f));
    frete->setComponentesAdicionais(std::move(componentes));
    frete->setFreteFilialEmissora(decimal());
    frete->setFreteProprio(decimal());
    // ICMS holds only decimals; it goes after the two decimals before it and frees its own.
    auto icms = logged<Dominio::ObjetosDeValor::Embarcador::ICMS::ICMS>(log, "icms", f);
    icms->setAliquota(decimal());
    icms->setValorICMS(decimal());
    frete->setICMS(std::move(icms));
    frete->setISS(logged<Dominio::ObjetosDeValor::Embarcador::ISS::ISS>(log, "iss", f));
    frete->setValorTotalAReceber(decimal());

    frete.reset();
    // These two fields are not set and sit between ISS and ValorTotalAReceber, so their text is
    // the same in each entry.
    const std::string rest = " ValorAReceberSemImpostoIncluso:- ValorPrestacaoServico:-";
    // The decimals log nothing themselves; their place in the order shows in the neighbours. At
    // "icms" the two freight decimals are gone while ISS remains, and ValorTotalAReceber, last in
    // field order, is still there at "iss".
    EXPECT_EQ(log,
              (Log{"k1 ComponentesAdicionais[-x] FreteFilialEmissora:x FreteProprio:x ICMS:x"
                   " ISS:x"
                       + rest + " ValorTotalAReceber:x",
                   "k2 ComponentesAdicionais[--] FreteFilialEmissora:x FreteProprio:x ICMS:x"
                   " ISS:x"
                       + rest + " ValorTotalAReceber:x",
                   "icms ComponentesAdicionais[] FreteFilialEmissora:- FreteProprio:- ICMS:-"
                   " ISS:x"
                       + rest + " ValorTotalAReceber:x",
                   "iss ComponentesAdicionais[] FreteFilialEmissora:- FreteProprio:- ICMS:-"
                   " ISS:-"
                       + rest + " ValorTotalAReceber:x"}));
}

TEST(LoadServiceRelease, ShipperInvoiceFreesProductsWithTheirLotsBeforeVolumesAndObjects)
{
    Log log;
    auto nota = std::make_unique<NFe::NotaFiscal>();
    const Remotable *n = nota.get();
    // Created without a holder, so its entry is the bare label. Its lots get the product as their
    // holder, and their entries show the product's state instead of the invoice's.
    auto produto = logged<Pedido::Produto>(log, "p1");
    // Moving the unique_ptr into the invoice's array later changes the owner, not the object, so
    // this address stays valid for the lots.
    const Remotable *p = produto.get();
    std::vector<std::unique_ptr<NFe::Lote>> lotes;
    for (const char *label : {"l1", "l2"}) {
        auto lote = logged<NFe::Lote>(log, label, p);
        lote->setDataValidade(dateTime());
        lote->setQuantidadeLote(decimal());
        lotes.push_back(std::move(lote));
    }
    produto->setProdutoLotes(std::move(lotes));
    produto->setQuantidade(decimal());
    std::vector<std::unique_ptr<Pedido::Produto>> produtos;
    produtos.push_back(std::move(produto));
    nota->setProdutos(std::move(produtos));
    std::vector<std::unique_ptr<NFe::Volume>> volumes;
    volumes.push_back(logged<NFe::Volume>(log, "v1", n));
    nota->setVolumes(std::move(volumes));
    nota->setCanhoto(logged<NFe::Canhoto>(log, "canhoto", n));
    nota->setVeiculo(logged<Frota::Veiculo>(log, "veiculo", n));

    nota.reset();
    // Six logged records: the product, two lots, the volume, the canhoto and the vehicle. The
    // count is asserted first because the entries are read by index.
    ASSERT_EQ(log.size(), 6u);
    // The product's label comes before its lots because its logging destructor runs ahead of the
    // base destructor that frees them.
    EXPECT_EQ(log[0], "p1");
    // Each lot goes while the product still holds its quantity, the lots before it already gone.
    for (const char *part : {"l1 ", " Filiais[] ", " ProdutoLotes[-x] ", " Quantidade:x "})
        EXPECT_NE(log[1].find(part), std::string::npos) << part << " in " << log[1];
    for (const char *part : {"l2 ", " ProdutoLotes[--] ", " Quantidade:x "})
        EXPECT_NE(log[2].find(part), std::string::npos) << part << " in " << log[2];
    // By the time the volume goes, the products have been freed and their array cleared. The
    // checks look for parts of the state, so the many other fields of the invoice need not be
    // spelled out.
    for (const char *part : {"v1 ", " Containeres[] ", " Produtos[] ", " Volumes[-]"})
        EXPECT_NE(log[3].find(part), std::string::npos) << part << " in " << log[3];
    EXPECT_NE(log[4].find("canhoto "), std::string::npos);
    // The field is already null when its record is destroyed, while the vehicle, which comes
    // later, is still held; the next entry shows the vehicle's own field null in turn.
    EXPECT_NE(log[4].find(" Canhoto:- "), std::string::npos) << log[4];
    EXPECT_NE(log[4].find(" Veiculo:x"), std::string::npos) << log[4];
    EXPECT_NE(log[5].find(" Veiculo:-"), std::string::npos) << log[5];
}

TEST(LoadServiceRelease, BorderChainGoesLinkByLinkBeforeEachPlace)
{
    Log log;
    auto first = logged<Logistica::Fronteira>(log, "f1");
    auto second = logged<Logistica::Fronteira>(log, "f2");
    auto third = logged<Logistica::Fronteira>(log, "f3");
    // The chain is built from its far end, since each link has to be complete before it is moved
    // into the one before it.
    third->setLocalidade(logged<Dominio::ObjetosDeValor::Localidade>(log, "local3"));
    second->setLocalidade(logged<Dominio::ObjetosDeValor::Localidade>(log, "local2"));
    second->setFronteiraOutroLado(std::move(third));
    first->setLocalidade(logged<Dominio::ObjetosDeValor::Localidade>(log, "local1"));
    first->setFronteiraOutroLado(std::move(second));

    first.reset();
    // Each link logs itself, then frees FronteiraOutroLado before Localidade. The destructors
    // nest, so f1, f2 and f3 come out on the way in and the places on the way back, from the
    // innermost one: local3, local2, local1.
    EXPECT_EQ(log, (Log{"f1", "f2", "f3", "local3", "local2", "local1"}));
}

TEST(LoadServiceRelease, VehicleFreesDriversThenTrailersWithTheirOwnTrailers)
{
    Log log;
    auto veiculo = logged<Frota::Veiculo>(log, "cavalo");
    std::vector<std::unique_ptr<Dominio::ObjetosDeValor::Embarcador::Carga::Motorista>> motoristas;
    motoristas.push_back(logged<Dominio::ObjetosDeValor::Embarcador::Carga::Motorista>(log, "m1"));
    veiculo->setMotoristas(std::move(motoristas));
    auto reboque = logged<Frota::Veiculo>(log, "reboque1");
    std::vector<std::unique_ptr<Frota::Veiculo>> segundo;
    segundo.push_back(logged<Frota::Veiculo>(log, "dolly"));
    // The second trailer hangs on "reboque1" and not on the main vehicle, so its place in the log
    // shows whether the nested array is freed along with its own holder.
    reboque->setReboques(std::move(segundo));
    std::vector<std::unique_ptr<Frota::Veiculo>> reboques;
    reboques.push_back(std::move(reboque));
    reboques.push_back(logged<Frota::Veiculo>(log, "reboque2"));
    veiculo->setReboques(std::move(reboques));
    veiculo->setTransportador(logged<Pessoas::Empresa>(log, "transportador"));

    veiculo.reset();
    // An element is destroyed completely before the next one starts: "dolly" goes with "reboque1"
    // and so comes before "reboque2". The carrier is an object field and waits for both arrays.
    EXPECT_EQ(log, (Log{"cavalo", "m1", "reboque1", "dolly", "reboque2", "transportador"}));
}

TEST(LoadServiceRelease, SetterHandsBackThePreviousObjectAndMarksEvenAnEmptyValue)
{
    Log log;
    auto protocolos = std::make_unique<Carga::Protocolos>();
    EXPECT_FALSE(protocolos->Remetente_Specified());
    EXPECT_EQ(protocolos->setRemetente(logged<Pessoas::Pessoa>(log, "primeiro")), nullptr);
    // The setter returns the old object with its ownership. Had the result been ignored,
    // "primeiro" would have been destroyed at once; kept in `previous`, it lives on, and the log
    // is still empty.
    std::unique_ptr<Pessoas::Pessoa> previous = protocolos->setRemetente(
        logged<Pessoas::Pessoa>(log, "segundo"));
    ASSERT_NE(previous, nullptr);
    EXPECT_TRUE(log.empty());

    // Zero, an empty string and null all mark their field as specified, so the flag records that a
    // setter was called, not that the value differs from the default. The untouched
    // protocoloIntegracaoPedido stays unspecified.
    protocolos->setprotocoloIntegracaoCarga(0);
    protocolos->setRastreamentoPedido("");
    protocolos->setDestinatario(nullptr);
    EXPECT_TRUE(protocolos->protocoloIntegracaoCarga_Specified());
    EXPECT_TRUE(protocolos->RastreamentoPedido_Specified());
    EXPECT_TRUE(protocolos->Destinatario_Specified());
    EXPECT_FALSE(protocolos->protocoloIntegracaoPedido_Specified());

    // The record frees just the object it holds at the end. The replaced one belongs to the test
    // and goes with the separate reset below, which rules out a second release by the record.
    protocolos.reset();
    EXPECT_EQ(log, Log{"segundo"});
    previous.reset();
    EXPECT_EQ(log, (Log{"segundo", "primeiro"}));
}

} // namespace
