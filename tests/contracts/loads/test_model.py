"""The load-service model against the contract's own figures, and the generator's refusals."""

import glob
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'contracts', 'generator'))

import datacontract  # noqa: E402

MODELS = sorted(glob.glob(os.path.join(ROOT, 'contracts', 'loads', 'model', '*.model')))

# Records, arrays and enumerations of each namespace, as the contract's index counts them.
INDEX = {
    'serialization-arrays': (0, 3, 0),
    'DIZ.WebService': (38, 0, 0),
    'Dominio.Enumeradores': (0, 0, 20),
    'Dominio.ObjetosDeValor.Embarcador.Enumeradores': (0, 1, 70),
    'Dominio.ObjetosDeValor.Enumerador': (0, 0, 1),
    'Dominio.ObjetosDeValor.WebService.Carga.Resumo': (3, 2, 0),
    'Dominio.ObjetosDeValor.WebService.CargaCancelamento': (5, 3, 0),
    'Dominio.ObjetosDeValor.WebService.GestaoPatio': (1, 1, 0),
    'Dominio.ObjetosDeValor.WebService.Pedido': (4, 3, 0),
    'Dominio.ObjetosDeValor.WebService': (5, 0, 0),
    'Dominio.ObjetosDeValor.WebService.Carga': (40, 12, 0),
    'Dominio.ObjetosDeValor.WebService.Carga.Agrupamento': (3, 2, 0),
    'Dominio.ObjetosDeValor.WebService.Carregamento.EncaixeRetira': (3, 2, 0),
    'Dominio.ObjetosDeValor.WebService.Rest.Unilever': (2, 2, 0),
    'Dominio.ObjetosDeValor.WebService.Rest': (3, 2, 0),
    'Dominio.ObjetosDeValor.Embarcador.CTe': (30, 17, 0),
    'Dominio.ObjetosDeValor.CTe': (1, 1, 0),
    'Dominio.ObjetosDeValor.Embarcador.ConfiguracaoContabil': (2, 1, 0),
    'Dominio.ObjetosDeValor.WebService.CTe': (4, 4, 0),
    'Dominio.ObjetosDeValor.Embarcador.NFe': (5, 3, 0),
    'Dominio.ObjetosDeValor.Embarcador.Documentos': (2, 2, 0),
    'Dominio.ObjetosDeValor.Embarcador.Frete': (4, 1, 0),
    'Dominio.ObjetosDeValor.Embarcador.ICMS': (1, 0, 0),
    'Dominio.ObjetosDeValor.Embarcador.ISS': (1, 0, 0),
    'Dominio.ObjetosDeValor.Embarcador.Carga.MontagemCarga': (1, 1, 0),
    'Dominio.ObjetosDeValor.Embarcador.Carga': (33, 16, 0),
    'Dominio.ObjetosDeValor.Embarcador.Pedido': (12, 5, 0),
    'Dominio.ObjetosDeValor.Embarcador.Produtos': (1, 0, 0),
    'Dominio.ObjetosDeValor.Embarcador.Financeiro': (3, 0, 0),
    'Dominio.ObjetosDeValor.Embarcador.Frota': (8, 2, 0),
    'Dominio.ObjetosDeValor.Embarcador.Filial': (1, 0, 0),
    'Dominio.ObjetosDeValor.Embarcador.Localidade': (4, 0, 0),
    'Dominio.ObjetosDeValor.Embarcador.Logistica': (2, 1, 0),
    'Dominio.ObjetosDeValor.Embarcador.Pessoas': (6, 1, 0),
    'Dominio.ObjetosDeValor.Embarcador.Usuarios': (1, 0, 0),
    'Dominio.ObjetosDeValor': (5, 1, 0),
}

# Per step: record types, element types, arrays, enumerations, item names.
STEPS = {
    '1': [5, 5, 42, 48, 0],
    '2': [52, 45, 3, 0, 16],
    '3': [50, 50, 0, 0, 22],
    '4': [28, 28, 2, 42, 9],
    '5': [41, 33, 25, 1, 30],
    '6': [46, 42, 12, 0, 33],
    '7': [12, 31, 5, 0, 7],
}


class ContractFigures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.model = datacontract.load(MODELS)
        cls.tallies = datacontract.tallies(cls.model)

    def test_types(self):
        t = self.tallies
        self.assertEqual(len(MODELS), 36)
        self.assertEqual(t['records'], 234)
        self.assertEqual(t['envelopes'], 38)
        self.assertEqual(t['arrays'], 89)
        self.assertEqual(t['arrays_by_item'],
                         {'record': 85, 'enum': 1, 'string': 1, 'int': 1, 'anyType': 1})
        self.assertEqual(t['enums'], 91)
        self.assertEqual(t['literals'], 676)
        self.assertEqual(t['literals_by_namespace'],
                         {'Dominio.Enumeradores': 89, 'Dominio.ObjetosDeValor.Enumerador': 17,
                          'Dominio.ObjetosDeValor.Embarcador.Enumeradores': 570})
        enums_by_namespace = {ns: c[2] for ns, c in t['per_namespace'].items() if c[2]}
        self.assertEqual(enums_by_namespace,
                         {'Dominio.Enumeradores': 20, 'Dominio.ObjetosDeValor.Enumerador': 1,
                          'Dominio.ObjetosDeValor.Embarcador.Enumeradores': 70})

    def test_fields(self):
        t = self.tallies
        self.assertEqual(t['fields'], 2203)
        self.assertEqual(t['type_words'],
                         {'string': 1008, 'int': 229, 'long': 5, 'double': 6, 'boolean': 184,
                          'decimal': 209, 'dateTime': 41, 'anyType': 2, 'record': 284,
                          'enum': 118, 'array': 117})
        self.assertEqual(t['flags'], {'optional': 708, 'optional nillable': 1439,
                                      'nillable': 31, '-': 25})
        self.assertEqual(t['item_names'], 117)
        self.assertEqual(t['plain_fields'], 56)
        self.assertEqual(t['fields_named_as_type'], 205)

    def test_index_of_namespaces(self):
        self.assertEqual({ns: tuple(c) for ns, c in self.tallies['per_namespace'].items()}, INDEX)

    def test_ownership(self):
        self.assertEqual(self.tallies['owning_records'], 147)
        owned = self.model.by_spec['CargaIntegracao'].owned_fields()
        arrays = [f.name for f in owned if f.kind == 'array']
        objects = [f for f in owned if f.kind != 'array']
        self.assertEqual(arrays, ['BlocosCarregamento', 'CTes', 'Distribuicoes', 'Motoristas',
                                  'NotasFiscais', 'Produtos', 'Transbordo'])
        self.assertEqual(len(objects), 85)
        self.assertEqual((objects[0].name, objects[-1].name), ('Averbacao', 'ZonaTransporte'))
        self.assertEqual({f.kind for f in objects}, {'record', 'decimal'})

    def test_registration_steps(self):
        t = self.tallies
        self.assertEqual(t['steps'], STEPS)
        self.assertEqual(t['external_names'], {'element': 19, 'array': 13, 'enum': 1})
        steps = datacontract.registration_steps(self.model)
        done = set()
        for s in sorted(steps):
            for what, decl, field in steps[s]:
                if what == 'record':
                    done.add(decl.contract_name)
                    pending = [f.name for f in decl.fields if f.kind == 'array']
                elif what == 'item':
                    self.assertIn(decl.contract_name, done)
                    self.assertEqual(field.name, pending.pop(0))
                elif what == 'element':
                    self.assertIn(decl.contract_name, done, 'element type before its record')
        unidade = self.model.by_spec['Enumeradores.UnidadeMedida']
        self.assertEqual((unidade.xml, unidade.step), ('UnidadeMedida', 5))
        self.assertNotEqual(unidade.internal, unidade.xml)

    def test_envelope_names_are_kept(self):
        names = {r.xml for r in self.model.records if r.namespace == 'DIZ.WebService'}
        self.assertIn('RetornoOfArrayOfCargaCancelamentog6I2ue_Sm', names)
        self.assertIn('RetornoOfPaginacaoOfProtocolosoGuvdyq551p1vPsU', names)
        optional_only = sorted(r.xml for r in self.model.records
                               if r.xml.startswith('RetornoOf')
                               and not r.fields[3].nillable)
        self.assertEqual(optional_only, ['RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX',
                                         'RetornoOfboolean', 'RetornoOfint'])

    def test_misspellings_kept(self):
        fields = {f.name for r in self.model.records for f in r.fields}
        for name in ('CodigoIntegradao', 'ExecaoCab', 'ExecaoCap', 'PortOfoadingLocation',
                     'PortOfDischargLocation', 'SegundaDataDeadLineDraf', 'DataDeadLCarga',
                     'NotasFiscal', 'DencidadeProduto', 'ValorRateadoComponete',
                     'FlagIsendoContribuicoes', 'InticativoRetencaoIss', 'Inscricao_ST',
                     'Renavan', 'Renavam', 'rotaSemFrete', 'situacao', 'tabelas',
                     'protocoloIntegracaoCarga', 'protocoloIntegracaoPedido', 'tipoMotorista'):
            self.assertIn(name, fields)
        self.assertIn('BookingStatusMaritme', self.model.by_spec)
        literals = {lit for e in self.model.enums for lit in e.literals}
        for name in ('SemSitaucao', 'AgAprovocao', 'TAkePayCabotagem', 'Poupança',
                     'LançamentoDeLinhas'):
            self.assertIn(name, literals)
        integracao = self.model.by_spec['TipoIntegracao'].literals
        self.assertEqual((len(integracao), integracao[116]), (117, 'Deca'))


GOOD = """namespace Dominio.Teste

enum Cor step 1
    Azul
    Verde

array ArrayOfItem of Item items Item step 1

record Item step 1
    Codigo  int     optional
    Nome    string  optional nillable

record Caixa step 2 element 3
    Cor    Cor                                optional
    Itens  array ArrayOfItem of Item items Item  optional nillable
"""

# (case, text to put in place of the first, line of the fault, words of the message)
BROKEN = [
    ('unknown head word', ('record Item step 1', 'record Item sealed step 1'), 9, 'unknown word'),
    ('unknown flag', ('Nome    string  optional nillable', 'Nome string opcional'), 11,
     'unknown word "opcional"'),
    ('unknown line', ('enum Cor step 1', 'enumeration Cor step 1'), 3, 'unknown word'),
    ('undefined type', ('Cor    Cor   ', 'Cor    Tom   '), 14, 'undefined type "Tom"'),
    ('repeated field', ('Nome    string  optional nillable', 'Codigo  string  optional'), 11,
     'repeated'),
    ('repeated literal', ('    Verde', '    Azul'), 5, 'literal "Azul" repeated'),
    ('array field without item name', ('of Item items Item  optional', 'of Item optional'), 15,
     'no item name'),
    ('array without item name', ('of Item items Item step 1', 'of Item step 1'), 7,
     'no item name'),
    ('item name unlike its type', ('of Item items Item step 1', 'of Item items Coisa step 1'), 7,
     'names its items "Coisa"'),
    ('XML name declared twice', ('record Caixa step 2', 'record Outra.Item step 2'), 13,
     'declared twice'),
    ('fields out of ordinal order', ('Codigo  int ', 'codigo  int '), 11,
     'out of ordinal order'),
    ('no step', ('record Item step 1', 'record Item'), 9, 'no step'),
    ('step out of range', ('record Item step 1', 'record Item step 8'), 9, 'outside 1 to 7'),
    ('element before record', ('step 2 element 3', 'step 2 element 1'), 13, 'before its record'),
]


class Refusals(unittest.TestCase):
    def load_text(self, text):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'Dominio.Teste.model')
            with open(path, 'w', encoding='utf-8') as stream:
                stream.write(text)
            return datacontract.load([path]), path

    def test_good_model_loads(self):
        model, _ = self.load_text(GOOD)
        self.assertEqual([r.contract_name for r in model.records], ['Item', 'Caixa'])

    def test_broken_models_name_file_and_line(self):
        for case, (old, new), line, words in BROKEN:
            with self.subTest(case):
                self.assertIn(old, GOOD)
                text = GOOD.replace(old, new, 1)
                with self.assertRaises(datacontract.ModelError) as caught:
                    self.load_text(text)
                self.assertEqual(caught.exception.line, line, str(caught.exception))
                self.assertTrue(caught.exception.path.endswith('Dominio.Teste.model'))
                self.assertIn(words, str(caught.exception))

    def test_plain_record_keeps_declared_order(self):
        model, _ = self.load_text(GOOD.replace('record Caixa step 2', 'record Caixa plain step 2')
                                  .replace('    Cor    Cor', '    cor    Cor'))
        self.assertTrue(model.by_spec['Caixa'].plain)

    def test_command_line_reports_and_fails(self):
        import subprocess
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'Dominio.Teste.model')
            with open(path, 'w', encoding='utf-8') as stream:
                stream.write(GOOD.replace('Cor    Cor   ', 'Cor    Tom   '))
            run = subprocess.run([sys.executable,
                                  os.path.join(ROOT, 'contracts', 'generator', 'datacontract.py'),
                                  'check', path], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn('Dominio.Teste.model:14: undefined type "Tom"', run.stderr)


if __name__ == '__main__':
    unittest.main()
