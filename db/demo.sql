-- Demo data of a Brazilian meat-processing group: nuvra_demo.generate(items, seed).
--
-- Every random choice is a hash of (seed, stream, row number), never random(), so the same call gives
-- the same rows whatever plan the server picks. Orders fall in the twelve months up to the fixed
-- reference day (2026-11-30 unless the caller names another). Demo rows have keys below nuvra_demo.limite_chave(), and generate deletes
-- only those before it fills the tables again; when nothing else is stored it truncates instead.

create schema if not exists nuvra_demo;

-- A number in [0, 1) from (seed, stream, n).
create or replace function nuvra_demo.rnd(p_seed integer, p_stream integer, p_n bigint)
    returns double precision
    language sql immutable parallel safe
as $$
    select (hashint8extended(p_n, p_seed::bigint * 1000 + p_stream) & 4503599627370495)::float8
           / 4503599627370496.0
$$;

-- The same as a numeric with six decimals (cheaper than converting a float to numeric).
create or replace function nuvra_demo.rndn(p_seed integer, p_stream integer, p_n bigint) returns numeric
    language sql immutable parallel safe
as $$
    select ((hashint8extended(p_n, p_seed::bigint * 1000 + p_stream) & 9223372036854775807) % 1000000)
           * 0.000001
$$;

-- A CNPJ with its two check digits: 8-digit root, 4-digit branch (0001 = head office).
create or replace function nuvra_demo.cnpj(p_raiz bigint, p_filial integer) returns text
    language plpgsql immutable parallel safe
as $$
declare
    v_base text := lpad(p_raiz::text, 8, '0') || lpad(p_filial::text, 4, '0');
    v_pesos integer[] := array[6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2];
    v_soma integer;
    v_resto integer;
begin
    for v_digito in 1..2 loop
        v_soma := 0;
        for i in 1..length(v_base) loop
            v_soma := v_soma + substr(v_base, i, 1)::integer * v_pesos[i + 2 - v_digito];
        end loop;
        v_resto := v_soma % 11;
        v_base := v_base || case when v_resto < 2 then 0 else 11 - v_resto end;
    end loop;
    return v_base;
end
$$;

-- Keys below this are demo rows. Everything else uses keys above it: the sequences start at 1e9,
-- the tests' own keys at 9e8; the demo's largest key stays far below.
create or replace function nuvra_demo.limite_chave() returns numeric
    language sql immutable parallel safe
as $$ select 500000000::numeric $$;

-- Tables the demo fills, children first, with the key that tells demo rows apart.
create or replace function nuvra_demo.tabelas() returns table (tabela text, chave text)
    language sql immutable
as $$
    values ('nuvra_ven.item_pedido_resumo', 'sequencial_item_pedido'),
           ('nuvra_mat.item_entrada', 'sequencial_item_entrada'),
           ('nuvra_mat.nota_entrada', 'sequencial_nota_entrada'),
           ('nuvra_ven.item_saida_produto', 'sequencial_item_saida'),
           ('nuvra_mat.nota_saida_desconto', 'id_nota_saida_desconto'),
           ('nuvra_mat.nota_saida', 'sequencial_nota_saida'),
           ('nuvra_ven.container', 'id_container'),
           ('nuvra_ven.item_pedido', 'sequencial_item_pedido'),
           ('nuvra_ven.pedido', 'sequencial_pedido'),
           ('nuvra_ven.condicao_pagamento_parcela', 'sequencial_condicao_pagamento'),
           ('nuvra_ven.condicao_pagamento', 'sequencial_condicao_pagamento'),
           ('nuvra_ven.equipe_venda_usuario', 'id_equipe_venda_usuario'),
           ('nuvra_ven.equipe_venda_membro', 'id_equipe_venda_membro'),
           ('nuvra_ven.equipe_venda', 'id_equipe_venda'),
           ('nuvra_fin.cliente_representante', 'id_cliente_representante'),
           ('nuvra_fin.cliente', 'codigo_cliente'),
           ('nuvra_fin.regiao_representante', 'id_regiao_representante'),
           ('nuvra_rh.funcionario', 'id_funcionario'),
           ('nuvra_fin.representante', 'codigo_representante'),
           ('nuvra_fin.tipo_comissao', 'id_tipo_comissao'),
           ('nuvra_fin.regiao_usuario', 'id_regiao_usuario'),
           ('nuvra_fin.regiao_venda', 'sequencial_regiao_venda'),
           ('nuvra_fin.grupo_regiao_venda', 'id_grupo_regiao_venda'),
           ('nuvra_ven.entidade', 'id_entidade'),
           ('nuvra_ven.produto', 'sequencial_produto'),
           ('nuvra_ven.linha', 'sequencial_linha'),
           ('nuvra_fis.classificacao_fiscal', 'sequencial_classificacao_fiscal'),
           ('nuvra_ven.categoria_pedido', 'sequencial_categoria_pedido'),
           ('nuvra_ven.parametros', 'codigo_empresa'),
           ('nuvra.empresa_usuario', 'id_empresa_usuario'),
           ('nuvra_fis.empresa', 'codigo_empresa')
$$;

-- Deletes the demo rows. It first tries to take every table for itself until commit, never waiting
-- for another session's locks (so a concurrent user is not blocked and no deadlock can arise); with
-- them, and nothing but demo rows stored, it truncates. True when it holds the tables.
create or replace function nuvra_demo.limpa() returns boolean
    language plpgsql
as $$
declare
    t record;
    f record;
    v_exclusivo boolean := true;
    v_outros boolean := false;
begin
    begin
        for t in select * from nuvra_demo.tabelas() loop
            execute format('lock table %s in access exclusive mode nowait', t.tabela);
        end loop;
    exception
        when lock_not_available then
            v_exclusivo := false;
    end;
    if v_exclusivo then
        for t in select * from nuvra_demo.tabelas() loop
            execute format('select exists (select 1 from %s where %I >= nuvra_demo.limite_chave())',
                           t.tabela, t.chave)
                into v_outros;
            exit when v_outros;
        end loop;
        if not v_outros then
            execute 'truncate ' || (select string_agg(tabela, ', ') from nuvra_demo.tabelas());
            return true;
        end if;
    end if;
    for t in select * from nuvra_demo.tabelas() loop
        execute format('delete from %s where %I < nuvra_demo.limite_chave()', t.tabela, t.chave);
    end loop;
    -- The caller may have switched the per-row foreign key checks off: a row kept here that still
    -- points at a demo key would now point at nothing.
    for f in select k.conrelid::regclass::text as tabela, a.attname as coluna
               from pg_constraint k
               join pg_attribute a on a.attrelid = k.conrelid and a.attnum = k.conkey[1]
              where k.contype = 'f'
                and k.confrelid in (select d.tabela::regclass from nuvra_demo.tabelas() d)
    loop
        execute format('select exists (select 1 from %s where %I < nuvra_demo.limite_chave())',
                       f.tabela, f.coluna)
            into v_outros;
        if v_outros then
            raise exception 'Dados de demonstração em uso: % (%) referencia uma chave de demonstração',
                f.tabela, f.coluna;
        end if;
    end loop;
    return v_exclusivo;
end
$$;

create or replace function nuvra_demo.generate(items integer, seed integer,
                                               ref date default date '2026-11-30') returns text
    language plpgsql
    set search_path = nuvra_demo, pg_catalog, pg_temp
    set jit = off  -- compiling these one-off statements costs more than running them
    set maintenance_work_mem = '256MB'
    set client_min_messages = warning
as $$
declare
    -- The last day with orders: fixed by default so a seed gives the same rows on any day; the demo
    -- run passes today so the summary's default period (today) finds sales.
    c_ref constant date := coalesce(ref, date '2026-11-30');
    v_pedidos integer;
    v_clientes integer;
    v_agentes integer;
    v_produtos integer;
    v_regioes constant integer := 14;
    v_resumo text;
    v_replicacao text;
    v_exclusivo boolean;
    v_indice record;
begin
    if items is null or items < 0 or items > 50000000 then
        raise exception 'Número de itens inválido: % (0 a 50.000.000)', items;
    end if;
    seed := coalesce(seed, 0);
    perform pg_advisory_xact_lock(hashtext('nuvra_demo.generate'));
    drop table if exists demo_regiao, demo_produto, demo_agente, demo_cliente, demo_pedido, demo_indice;

    -- The rows are consistent by construction; a superuser deletes and loads them without the
    -- per-row foreign key checks, which would cost more than the work itself.
    v_replicacao := current_setting('session_replication_role');
    if (select rolsuper from pg_roles where rolname = current_user) then
        perform set_config('session_replication_role', 'replica', true);
    end if;
    v_exclusivo := limpa();

    -- While the tables are this transaction's alone, the big ones load faster without their
    -- secondary indexes, which are built again afterwards from their own definitions.
    create temporary table demo_indice (nome text, definicao text);
    if v_exclusivo then
        insert into demo_indice
        select i.indexrelid::regclass::text, pg_get_indexdef(i.indexrelid)
          from pg_index i
         where i.indrelid in ('nuvra_ven.pedido'::regclass, 'nuvra_ven.item_pedido'::regclass,
                              'nuvra_ven.item_saida_produto'::regclass, 'nuvra_mat.nota_saida'::regclass)
           and not exists (select 1 from pg_constraint k where k.conindid = i.indexrelid);
        for v_indice in select * from demo_indice loop
            execute 'drop index ' || v_indice.nome;
        end loop;
    end if;

    v_pedidos := ceil(items / 6.0);
    v_clientes := greatest(60, least(20000, items / 40));
    v_agentes := greatest(2 * v_regioes, least(250, items / 2500));

    ----------------------------------------------------------------------------------------------
    -- Companies, parameters and who may use them
    ----------------------------------------------------------------------------------------------
    insert into nuvra_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cnpj, inscricao_estadual,
                                   cidade, uf, logotipo)
    values (1, 'Frigorífico Vale Verde Ltda', 'Vale Verde', cnpj(24871536, 1), '562049173110',
            'Presidente Prudente', 'SP',
            decode('89504e470d0a1a0a0000000d4948445200000078000000280802000000ba88a972000000d94944415478daedd9410e83300c4451dfa3e7e05abdff8eee119448607be4f9a32c91485e228321765292800068a009d040034d44a03fdfed7664ccacf87612275acd7a78e9d0e19e5fa345ac9f6c49e5354f1f86eddc2ed0edd646d0bddc76d082d68729cd8116e79e06ad69dd5e5e125b707dee21d0fad66dd0f55f2a7ab93ba1ddaccbde4c4ea09db91ba00dad53cbcb3f68b84ba1cdad4ba19db91ba09d8ff6fb0d8be05f4135eed73a43ac33cacb650b0e771134d67909a9650fe60eb5354fb50ecd65db41932ce89523cc581c400b40136a34d064213f66e607c59c8cbcb10000000049454e44ae426082', 'hex')),
           (2, 'Vale Verde Carnes do Sul Ltda', 'Vale Verde Sul', cnpj(24871536, 2), '9087712345',
            'Maringá', 'PR',
            decode('89504e470d0a1a0a0000000d4948445200000078000000280802000000ba88a972000000d64944415478daedd9510a85300c44d1acc465bb5dfd17dfb3a04986cc1dfa29d89e9668340e5292800068a009d040034d44a0f76d7b1c19332bbe9dc48956b31e5e3a74b8e7d76811eb375b5279cddb87613bb70b74bbb511742fb71db4a0f5654a73a0c5b9a7416b5ab79797c4165c9f7b08b4be751b74fd978a5eee4e6837ebb237931b6867ee066843ebd4f2f20f1aee526873eb526867ee0668e7a3fd7dc322f857508dfbb3ce10eb8cf2f2b30587bb081aebbc84d4b2077387da9aa75a87e6b2eda04916f4ca11662c0ea005a009351a68b29013e4c95801e0172ee60000000049454e44ae426082', 'hex')),
           (3, 'Vale Verde Aves e Embutidos S.A.', 'Vale Verde Aves', cnpj(31406219, 1), '255123987',
            'Chapecó', 'SC',
            decode('89504e470d0a1a0a0000000d4948445200000078000000280802000000ba88a972000000d64944415478daedd9410e83300c44511fbb47e456655f4189146c8f3c7f942512c94b6430c497942420001a680234d0401311e8e3138f236366c5b79338d16ad6c34b870ef7fc1a2d62bdb32595d7ec3e0cdbb95da0dbad8da07bb9eda005ad7fa634075a9c7b1ab4a6757b79496cc1f5b98740eb5bb741d77fa9e8e5ee8476b32e7b33b98076e66e8036b44e2d2fffa0e12e8536b72e8576e66e80763edaef372c827f05d5b85feb0cb1ce282fb72d38dc45d058e725a4963d983bd4d63cd53a34976d074db2a0578e306371002d004da8d14093859cc4311169441c835b0000000049454e44ae426082', 'hex'));

    insert into nuvra_ven.parametros (codigo_empresa, corte_automatico_pedido, item_pedido_abaixo_tabela,
                                      utiliza_frete_pedido, tabela_preco_descentralizada)
    values (1, 1, 1, 1, 0), (2, 0, 1, 1, 0), (3, 0, 0, 0, 1);

    insert into nuvra.empresa_usuario (id_empresa_usuario, username, codigo_empresa)
    values (1, 'VENDAS', 1), (2, 'VENDAS', 2),
           (3, 'GERENTE', 1), (4, 'GERENTE', 2), (5, 'GERENTE', 3),
           (6, 'SEMFUNC', 1);

    ----------------------------------------------------------------------------------------------
    -- Regions, groups, commission types, teams
    ----------------------------------------------------------------------------------------------
    insert into nuvra_fin.grupo_regiao_venda (id_grupo_regiao_venda, descricao)
    values (1, 'Sudeste'), (2, 'Sul'), (3, 'Centro-Oeste'), (4, 'Nordeste'), (5, 'Exportação');

    create temporary table demo_regiao (
        regiao integer primary key, nome text, grupo integer, uf text, equipe integer, cidades text[]);
    insert into demo_regiao values
        (1, 'Grande São Paulo', 1, 'SP', 1,
            array['São Paulo', 'Guarulhos', 'Osasco', 'Santo André', 'São Bernardo do Campo']),
        (2, 'Interior Paulista', 1, 'SP', 2,
            array['Campinas', 'Ribeirão Preto', 'Presidente Prudente', 'Bauru', 'Marília',
                  'São José do Rio Preto']),
        (3, 'Rio de Janeiro', 1, 'RJ', 1, array['Rio de Janeiro', 'Niterói', 'Duque de Caxias', 'Nova Iguaçu']),
        (4, 'Sul de Minas', 1, 'MG', 2, array['Pouso Alegre', 'Varginha', 'Poços de Caldas', 'Lavras']),
        (5, 'Belo Horizonte', 1, 'MG', 2, array['Belo Horizonte', 'Contagem', 'Betim']),
        (6, 'Norte do Paraná', 2, 'PR', 3, array['Londrina', 'Maringá', 'Apucarana']),
        (7, 'Curitiba e Litoral', 2, 'PR', 3, array['Curitiba', 'São José dos Pinhais', 'Paranaguá']),
        (8, 'Oeste Catarinense', 2, 'SC', 3, array['Chapecó', 'Concórdia', 'Joaçaba']),
        (9, 'Porto Alegre e Serra', 2, 'RS', 3, array['Porto Alegre', 'Caxias do Sul', 'Canoas']),
        (10, 'Goiás', 3, 'GO', 6, array['Goiânia', 'Anápolis', 'Rio Verde']),
        (11, 'Mato Grosso do Sul', 3, 'MS', 6, array['Campo Grande', 'Dourados', 'Três Lagoas']),
        (12, 'Salvador e Recôncavo', 4, 'BA', 6, array['Salvador', 'Feira de Santana', 'Camaçari']),
        (13, 'Recife e Zona da Mata', 4, 'PE', 6,
            array['Recife', 'Olinda', 'Jaboatão dos Guararapes', 'Caruaru']),
        -- direct sales of the plant: a region without a group
        (14, 'Vendas Diretas Indústria', null, 'SP', 5, array['Presidente Prudente', 'Álvares Machado']);

    analyze demo_regiao;
    insert into nuvra_fin.regiao_venda (sequencial_regiao_venda, nome, id_grupo_regiao_venda)
    select regiao, nome, grupo from demo_regiao;

    insert into nuvra_fin.tipo_comissao (id_tipo_comissao, descricao, composicao)
    values (1, 'Percentual sobre o valor de venda', 'V'),
           (2, 'Percentual sobre o valor de tabela', 'T'),
           (3, 'Over (sobrepreço de tabela)', 'O');

    insert into nuvra_ven.equipe_venda (id_equipe_venda, codigo_equipe_venda, descricao, id_grupo_regiao_venda)
    values (1, 10, 'Varejo Capital SP e Rio', 1),
           (2, 20, 'Varejo Interior SP e Minas', 1),
           (3, 30, 'Varejo Sul', 2),
           (4, 40, 'Food Service', null),
           (5, 50, 'Key Account Nacional', null),
           (6, 60, 'Centro-Oeste e Nordeste', null);

    ----------------------------------------------------------------------------------------------
    -- Fiscal classes, product lines, products
    ----------------------------------------------------------------------------------------------
    -- IPI rates are the demo's own, some of them not 0 so that the IPI arithmetic shows.
    insert into nuvra_fis.classificacao_fiscal (sequencial_classificacao_fiscal, codigo_ncm, descricao, aliquota_ipi)
    values (1, '0201.30.00', 'Carnes desossadas de bovino, frescas ou refrigeradas', 0),
           (2, '0202.30.00', 'Carnes desossadas de bovino, congeladas', 0),
           (3, '0203.19.00', 'Outras carnes de suíno, frescas ou refrigeradas', 0),
           (4, '0207.14.00', 'Pedaços e miudezas de galos e galinhas, congelados', 0),
           (5, '0206.29.90', 'Outras miudezas comestíveis de bovino, congeladas', null),
           (6, '1601.00.00', 'Enchidos e produtos semelhantes, de carne', 5),
           (7, '1602.49.00', 'Outras preparações e conservas de suínos', 10),
           (8, '0210.12.00', 'Barrigas e peitos de suíno, salgados ou defumados', 5),
           (9, '1602.32.00', 'Preparações e conservas de galos e galinhas', 7.5),
           (10, '0210.20.00', 'Carnes de bovino salgadas, secas ou defumadas', 0);

    insert into nuvra_ven.linha (sequencial_linha, codigo_linha, descricao, sigla)
    values (1, 10, 'Bovinos', 'BOV'), (2, 20, 'Suínos', 'SUI'), (3, 30, 'Aves', 'AVE'),
           (4, 40, 'Embutidos', 'EMB'), (5, 50, 'Miúdos', 'MIU'), (6, 60, 'Defumados', 'DEF'),
           (7, 70, 'Congelados e Empanados', 'CGL'), (8, 80, 'Charque e Carne Seca', 'CHQ'),
           (9, 90, 'Subprodutos', 'SUB');

    -- KG products are sold per kg and counted in boxes (peso = average box weight); the others are
    -- sold per unit, box or piece (peso = net weight of one).
    create temporary table demo_produto (
        produto integer primary key, linha integer, descricao text, unidade text, preco numeric,
        peso numeric, classe integer, ipi numeric, popularidade integer, faturar_como integer);
    insert into demo_produto (produto, linha, descricao, unidade, preco, peso, classe)
    select row_number() over (order by ord), linha, descricao, unidade, preco, peso, classe
      from (values
        (1, 1, 'Picanha Bovina Resfriada', 'KG', 89.90, 18, 1),
        (2, 1, 'Alcatra Completa Resfriada', 'KG', 44.50, 20, 1),
        (3, 1, 'Contra-filé Resfriado', 'KG', 46.90, 20, 1),
        (4, 1, 'Filé Mignon Resfriado', 'KG', 79.00, 15, 1),
        (5, 1, 'Maminha Resfriada', 'KG', 42.00, 18, 1),
        (6, 1, 'Fraldinha Resfriada', 'KG', 39.90, 18, 1),
        (7, 1, 'Cupim Resfriado', 'KG', 36.50, 20, 1),
        (8, 1, 'Costela Ripa Congelada', 'KG', 24.90, 25, 2),
        (9, 1, 'Acém Congelado', 'KG', 29.90, 25, 2),
        (10, 1, 'Paleta Bovina Congelada', 'KG', 28.50, 25, 2),
        (11, 1, 'Músculo Bovino Congelado', 'KG', 27.00, 25, 2),
        (12, 1, 'Patinho Resfriado', 'KG', 38.90, 20, 1),
        (13, 1, 'Coxão Mole Resfriado', 'KG', 39.50, 22, 1),
        (14, 1, 'Coxão Duro Resfriado', 'KG', 35.90, 22, 1),
        (15, 1, 'Lagarto Resfriado', 'KG', 37.50, 20, 1),
        (16, 1, 'Peito Bovino Congelado', 'KG', 26.90, 25, 2),
        (17, 1, 'Ponta de Agulha Congelada', 'KG', 23.50, 25, 2),
        (18, 1, 'Carne Moída Congelada 1 kg - CX 12 un', 'CX', 309.90, 12, 2),
        (19, 1, 'Hambúrguer Bovino 56 g - CX 36 un', 'CX', 58.90, 2.016, null),
        (20, 1, 'Bife do Vazio Porcionado 500 g', 'UN', 24.90, 0.5, 1),
        (21, 2, 'Pernil Suíno com Osso', 'KG', 16.90, 22, 3),
        (22, 2, 'Lombo Suíno Resfriado', 'KG', 22.90, 20, 3),
        (23, 2, 'Costela Suína Resfriada', 'KG', 21.50, 20, 3),
        (24, 2, 'Paleta Suína Resfriada', 'KG', 15.90, 22, 3),
        (25, 2, 'Bisteca Suína Resfriada', 'KG', 19.90, 20, 3),
        (26, 2, 'Barriga Suína (Panceta)', 'KG', 24.50, 18, 3),
        (27, 2, 'Copa Lombo Resfriada', 'KG', 23.90, 18, 3),
        (28, 2, 'Filé Mignon Suíno', 'KG', 27.90, 15, 3),
        (29, 2, 'Carré Suíno', 'KG', 21.90, 18, 3),
        (30, 2, 'Toucinho Suíno', 'KG', 9.90, 25, 3),
        (31, 2, 'Pernil Suíno Desossado Congelado', 'KG', 19.90, 24, 3),
        (32, 2, 'Costelinha Suína Temperada 1 kg', 'UN', 26.90, 1, 7),
        (33, 3, 'Frango Inteiro Congelado', 'KG', 10.90, 18, 4),
        (34, 3, 'Coxa e Sobrecoxa Congelada', 'KG', 11.50, 18, 4),
        (35, 3, 'Peito de Frango com Osso Congelado', 'KG', 13.90, 18, 4),
        (36, 3, 'Filé de Peito de Frango Congelado', 'KG', 19.90, 18, 4),
        (37, 3, 'Asa de Frango Congelada', 'KG', 14.90, 18, 4),
        (38, 3, 'Coxinha da Asa Congelada', 'KG', 17.50, 18, 4),
        (39, 3, 'Meio da Asa (Tulipa) Congelado', 'KG', 21.90, 15, 4),
        (40, 3, 'Filé de Sassami Congelado', 'KG', 22.50, 15, 4),
        (41, 3, 'Frango a Passarinho Congelado', 'KG', 12.90, 18, 4),
        (42, 3, 'Sobrecoxa Desossada Congelada', 'KG', 18.90, 18, 4),
        (43, 3, 'Frango Inteiro Temperado 2,5 kg', 'UN', 32.90, 2.5, 9),
        (44, 4, 'Linguiça Toscana Resfriada', 'KG', 17.90, 10, 6),
        (45, 4, 'Linguiça Calabresa', 'KG', 22.90, 10, 6),
        (46, 4, 'Linguiça de Frango Resfriada', 'KG', 15.90, 10, 6),
        (47, 4, 'Linguiça Toscana 5 kg - CX', 'CX', 84.50, 5, 6),
        (48, 4, 'Salsicha Hot Dog a Granel', 'KG', 11.90, 12, 6),
        (49, 4, 'Salsicha Hot Dog 3 kg', 'UN', 35.90, 3, 6),
        (50, 4, 'Mortadela Tradicional Peça', 'KG', 13.50, 15, 6),
        (51, 4, 'Mortadela Fatiada 200 g', 'UN', 4.99, 0.2, 6),
        (52, 4, 'Presunto Cozido Peça', 'KG', 29.90, 14, 7),
        (53, 4, 'Apresuntado Peça', 'KG', 21.50, 14, 7),
        (54, 4, 'Salame Italiano Peça', 'KG', 69.90, 8, 6),
        (55, 4, 'Paio Suíno', 'KG', 26.90, 10, 6),
        (56, 4, 'Salsichão Resfriado', 'KG', 16.50, 10, 6),
        (57, 5, 'Fígado Bovino Congelado', 'KG', 14.90, 20, 5),
        (58, 5, 'Coração Bovino Congelado', 'KG', 15.50, 20, 5),
        (59, 5, 'Língua Bovina Congelada', 'KG', 24.90, 18, 5),
        (60, 5, 'Rabo Bovino Congelado', 'KG', 29.90, 15, 5),
        (61, 5, 'Mocotó Bovino Congelado', 'KG', 9.90, 20, 5),
        (62, 5, 'Bucho Bovino Cozido', 'KG', 16.90, 15, 5),
        (63, 5, 'Rim Bovino Congelado', 'KG', 9.50, 20, 5),
        (64, 5, 'Fígado de Frango Congelado', 'KG', 8.90, 15, 4),
        (65, 5, 'Moela de Frango Congelada', 'KG', 13.90, 15, 4),
        (66, 5, 'Coração de Frango Congelado', 'KG', 29.90, 12, 4),
        (67, 5, 'Pé de Frango Congelado', 'KG', 7.90, 20, 4),
        (68, 5, 'Pé Suíno Salgado', 'KG', 11.50, 20, 3),
        (69, 5, 'Orelha Suína Salgada', 'KG', 12.90, 20, 3),
        (70, 6, 'Bacon Manta Defumado', 'KG', 32.90, 12, 8),
        (71, 6, 'Bacon Fatiado 250 g', 'UN', 11.90, 0.25, 8),
        (72, 6, 'Bacon em Cubos 1 kg', 'UN', 36.90, 1, 8),
        (73, 6, 'Costelinha Suína Defumada', 'KG', 34.90, 12, 8),
        (74, 6, 'Lombo Canadense Defumado', 'KG', 44.90, 10, 7),
        (75, 6, 'Calabresa Defumada Reta', 'KG', 24.90, 10, 6),
        (76, 6, 'Peito de Peru Defumado', 'KG', 59.90, 8, 9),
        (77, 6, 'Joelho Suíno Defumado', 'KG', 19.90, 15, 8),
        (78, 7, 'Nuggets de Frango 300 g', 'UN', 12.90, 0.3, 9),
        (79, 7, 'Empanado de Frango Crocante 1 kg', 'UN', 29.90, 1, 9),
        (80, 7, 'Hambúrguer de Frango 56 g - CX 36 un', 'CX', 46.90, 2.016, 9),
        (81, 7, 'Almôndega Bovina 1 kg', 'UN', 27.90, 1, null),
        (82, 7, 'Kibe Congelado 1 kg', 'UN', 24.90, 1, null),
        (83, 7, 'Steak de Frango 100 g - CX 40 un', 'CX', 69.90, 4, 9),
        (84, 7, 'Coxinha da Asa Temperada 1 kg', 'UN', 24.90, 1, 9),
        (85, 7, 'Filé de Frango Empanado 2 kg', 'UN', 49.90, 2, 9),
        (86, 8, 'Charque Dianteiro', 'KG', 39.90, 15, 10),
        (87, 8, 'Charque Traseiro', 'KG', 46.90, 15, 10),
        (88, 8, 'Carne Seca Desfiada 500 g', 'UN', 32.90, 0.5, 10),
        (89, 8, 'Jerked Beef 500 g', 'UN', 28.90, 0.5, 10),
        (90, 8, 'Carne de Sol Resfriada', 'KG', 49.90, 12, 10),
        (91, 9, 'Sebo Bovino Industrial', 'KG', 4.20, 25, null),
        (92, 9, 'Farinha de Carne e Ossos', 'KG', 2.80, 50, null),
        (93, 9, 'Couro Bovino Salgado', 'PC', 120.00, 30, null),
        (94, 9, 'Osso Bovino Serrado', 'KG', 3.50, 20, null)
      ) as c(ord, linha, descricao, unidade, preco, peso, classe);
    v_produtos := (select count(*) from demo_produto);

    -- Popularity rank (a seeded shuffle) and the product an item is invoiced as when it is not its
    -- own (the next product of the same line).
    update demo_produto d
       set popularidade = r.pop, faturar_como = r.outro,
           ipi = coalesce((select aliquota_ipi from nuvra_fis.classificacao_fiscal f
                            where f.sequencial_classificacao_fiscal = d.classe), 0)
      from (select produto,
                   row_number() over (order by hashint8extended(produto, seed), produto) as pop,
                   coalesce(lead(produto) over (partition by linha order by produto),
                            min(produto) over (partition by linha)) as outro
              from demo_produto) r
     where r.produto = d.produto;
    analyze demo_produto;

    insert into nuvra_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_unidade_medida,
                                   sequencial_linha, sequencial_classificacao_fiscal, peso_liquido)
    select produto, linha * 1000 + row_number() over (partition by linha order by produto),
           descricao, unidade, linha, classe, peso
      from demo_produto;

    ----------------------------------------------------------------------------------------------
    -- Order categories and payment conditions
    ----------------------------------------------------------------------------------------------
    insert into nuvra_ven.categoria_pedido (sequencial_categoria_pedido, descricao, operacao, ativa,
                                            consulta_sit_cliente_sefaz, gerar_nota_remessa)
    values (1, 'Venda Varejo', 'V', 1, 1, 0),
           (2, 'Venda Atacado', 'V', 1, 1, 0),
           (3, 'Venda Food Service', 'V', 1, 1, 0),
           (4, 'Venda Exportação', 'V', 1, 0, 0),
           (5, 'Transferência entre Filiais', 'R', 1, 0, 0),
           (6, 'Remessa por Conta e Ordem', 'R', 1, null, 1),
           (7, 'Bonificação', 'B', 1, 1, 0),
           (8, 'Troca de Mercadoria', 'T', 1, 1, 0),
           (9, 'Amostra Grátis', 'A', 1, 0, 0),
           (10, 'Venda Consignada (desativada)', 'V', 0, 1, 0);

    insert into nuvra_ven.condicao_pagamento (sequencial_condicao_pagamento, codigo_condicao_pagamento, descricao)
    values (1, 'AV', 'À vista'), (2, '7', '7 dias'), (3, '14', '14 dias'), (4, '21', '21 dias'),
           (5, '28', '28 dias'), (6, '14/28', '14/28 dias'), (7, '28/35/42', '28/35/42 dias'),
           (8, '30/60/90', '30/60/90 dias');
    insert into nuvra_ven.condicao_pagamento_parcela (sequencial_condicao_pagamento, numero_parcela, dias)
    values (2, 1, 7), (3, 1, 14), (4, 1, 21), (5, 1, 28), (6, 1, 14), (6, 2, 28),
           (7, 1, 28), (7, 2, 35), (7, 3, 42), (8, 1, 30), (8, 2, 60), (8, 3, 90);

    ----------------------------------------------------------------------------------------------
    -- Agents: each serves a primary region (every region has some), a third of them a second one;
    -- each belongs to the team of his region, some also to Food Service or Key Account.
    ----------------------------------------------------------------------------------------------
    create temporary table demo_agente (
        agente integer primary key, codigo integer, entidade integer, regiao integer, regiao2 integer,
        equipe integer, tipo_comissao integer, composicao text);
    insert into demo_agente
    select i, 100 + i, 1000 + i, r.regiao,
           case when i % 3 = 0 then (i + 4) % v_regioes + 1 end,
           r.equipe,
           case when i % 13 = 0 then null when i % 10 = 0 then 3 when i % 10 in (1, 2, 3) then 2 else 1 end,
           null
      from generate_series(1, v_agentes) i
      join demo_regiao r on r.regiao = (i - 1) % v_regioes + 1;
    update demo_agente set composicao = (select composicao from nuvra_fin.tipo_comissao
                                          where id_tipo_comissao = tipo_comissao);
    analyze demo_agente;

    insert into nuvra_ven.entidade (id_entidade, codigo_entidade, nome, fantasia, cpf_cnpj, tipo_pessoa, uf)
    select a.entidade, a.entidade, n.nome || ' Representações Comerciais Ltda', n.nome,
           cnpj(20000000 + a.agente * 311, 1), 'J', r.uf
      from demo_agente a
      join demo_regiao r on r.regiao = a.regiao
      cross join lateral (
          select (array['Carlos', 'Ana', 'José', 'Maria', 'João', 'Fernanda', 'Paulo', 'Juliana', 'Marcos',
                        'Patrícia', 'Ricardo', 'Aline', 'Rodrigo', 'Camila', 'Eduardo', 'Luciana',
                        'Fábio', 'Renata', 'Gustavo', 'Cristina', 'André', 'Simone', 'Roberto',
                        'Daniela', 'Sérgio', 'Vanessa', 'Márcio', 'Tatiane', 'Luiz', 'Beatriz'])
                     [1 + floor(rnd(seed, 1, a.agente) * 30)::integer]
                 || ' '
                 || (array['Silva', 'Santos', 'Oliveira', 'Souza', 'Pereira', 'Lima', 'Carvalho',
                           'Ferreira', 'Rodrigues', 'Almeida', 'Costa', 'Gomes', 'Martins', 'Araújo',
                           'Melo', 'Barbosa', 'Ribeiro', 'Alves', 'Cardoso', 'Rocha', 'Dias', 'Teixeira',
                           'Moreira', 'Correia', 'Mendes', 'Nunes', 'Vieira', 'Monteiro', 'Moura',
                           'Zanetti'])[1 + floor(rnd(seed, 2, a.agente) * 30)::integer] as nome) n;

    insert into nuvra_fin.representante (codigo_representante, id_entidade, razao_social, nome_fantasia,
                                         id_tipo_comissao, faturar, tipo_agente, venda_padrao)
    select a.codigo, a.entidade, e.nome, e.fantasia, a.tipo_comissao,
           case a.agente % 9 when 0 then 1 when 1 then null else 0 end,
           case when a.agente = 1 then 'V' else 'R' end, 'NORMAL'
      from demo_agente a
      join nuvra_ven.entidade e on e.id_entidade = a.entidade;

    insert into nuvra_fin.regiao_representante (id_regiao_representante, sequencial_regiao_venda,
                                                codigo_representante)
    select a.agente * 2, a.regiao, a.codigo from demo_agente a
    union all
    select a.agente * 2 + 1, a.regiao2, a.codigo from demo_agente a
     where a.regiao2 is not null and a.regiao2 <> a.regiao;

    insert into nuvra_ven.equipe_venda_membro (id_equipe_venda_membro, id_equipe_venda, codigo_representante)
    select a.agente * 3, a.equipe, a.codigo from demo_agente a
    union all
    select a.agente * 3 + 1, 4, a.codigo from demo_agente a where a.agente % 7 = 0 and a.equipe <> 4
    union all
    select a.agente * 3 + 2, 5, a.codigo from demo_agente a where a.agente % 11 = 0 and a.equipe <> 5;

    ----------------------------------------------------------------------------------------------
    -- Customers. The first 30 % form store networks of five (head office 0001 and branches
    -- 0002-0005 of one CNPJ root, same region); the rest stand alone. Each has one agent of its
    -- region, a quarter a second one, and some a link that was ended.
    ----------------------------------------------------------------------------------------------
    create temporary table demo_cliente (
        cliente integer primary key, codigo integer, entidade integer, regiao integer, uf text,
        cidade text, rede integer, filial integer, raiz bigint, razao text, fantasia text,
        agente1 integer, agente2 integer, desconto numeric, condicao integer);
    insert into demo_cliente
    select j, 10000 + j, 100000 + j, reg.regiao, reg.uf,
           reg.cidades[1 + floor(rnd(seed, 12, coalesce(k.rede, j)) * array_length(reg.cidades, 1))::integer],
           k.rede, k.filial,
           case when k.rede is null then 30000000 + j * 173 else 60000000 + k.rede * 211 end,
           null, null, null, null,
           case when rnd(seed, 13, j) < 0.12
                then (array[1.5, 2, 3, 5])[1 + floor(rnd(seed, 14, j) * 4)::integer] end,
           (array[1, 2, 3, 3, 4, 5, 5, 5, 6, 6, 7, 8])[1 + floor(rnd(seed, 15, j) * 12)::integer]
      from generate_series(1, v_clientes) j
      cross join lateral (
          select case when j <= v_clientes * 3 / 10 then (j - 1) / 5 + 1 end as rede,
                 case when j <= v_clientes * 3 / 10 then (j - 1) % 5 + 1 else 1 end as filial) k
      join demo_regiao reg
        on reg.regiao = 1 + floor(power(rnd(seed, 11, coalesce(-k.rede, j)), 1.3) * v_regioes)::integer;

    update demo_cliente c
       set razao = case when c.rede is not null
                        then 'Rede ' || n.nome || ' Supermercados Ltda'
                        else n.prefixo || ' ' || n.nome || ' ' || n.sufixo end,
           fantasia = case when c.rede is not null then n.nome || ' - Loja ' || c.filial
                           else n.prefixo || ' ' || n.nome end
      from (select d.cliente,
                   (array['Supermercado', 'Mercado', 'Açougue', 'Casa de Carnes', 'Empório', 'Restaurante',
                          'Churrascaria', 'Padaria e Confeitaria', 'Atacadista', 'Distribuidora de Alimentos',
                          'Hipermercado', 'Mercearia', 'Lanchonete', 'Hotel', 'Cozinha Industrial'])
                       [1 + floor(rnd(seed, 16, d.cliente) * 15)::integer] as prefixo,
                   (array['São Jorge', 'Bom Preço', 'Santa Luzia', 'Boa Vista', 'Central', 'do Vale',
                          'Primavera', 'Aparecida', 'Estrela', 'Dois Irmãos', 'Progresso', 'Real',
                          'Avenida', 'Bela Vista', 'Paraíso', 'Serrano', 'Gaúcho', 'Mineiro', 'Tropical',
                          'Ideal', 'Triângulo', 'Pioneiro', 'União', 'Família', 'Bandeirantes', 'Ipiranga',
                          'Colonial', 'Jardim', 'Horizonte', 'Planalto'])
                       [1 + floor(rnd(seed, 17, coalesce(-d.rede, d.cliente)) * 30)::integer] as nome,
                   (array['Ltda', 'Ltda', 'Ltda', 'EIRELI', 'S.A.', 'ME'])
                       [1 + floor(rnd(seed, 18, d.cliente) * 6)::integer] as sufixo
              from demo_cliente d) n
     where n.cliente = c.cliente;

    -- agents of a region r are r, r + 14, r + 28, ... up to the number of agents
    update demo_cliente c
       set agente1 = c.regiao + v_regioes * floor(rnd(seed, 19, c.cliente) * q.n)::integer,
           agente2 = case when rnd(seed, 20, c.cliente) < 0.25
                          then c.regiao + v_regioes * floor(rnd(seed, 21, c.cliente) * q.n)::integer end
      from (select regiao, (v_agentes - regiao) / v_regioes + 1 as n from demo_regiao) q
     where q.regiao = c.regiao;
    update demo_cliente set agente2 = null where agente2 = agente1;
    analyze demo_cliente;

    insert into nuvra_ven.entidade (id_entidade, codigo_entidade, nome, fantasia, cpf_cnpj, tipo_pessoa, uf, ativa)
    select entidade, entidade, razao, fantasia, cnpj(raiz, filial), 'J', uf,
           case when rnd(seed, 22, cliente) < 0.01 then 0 else 1 end
      from demo_cliente;

    insert into nuvra_fin.cliente (codigo_cliente, id_entidade, razao_social, nome_fantazia, cgc, cgc_matriz,
                                   tipo_pessoa, cidade, uf, sequencial_regiao_venda)
    select codigo, entidade, razao, fantasia, cnpj(raiz, filial),
           case when filial > 1 then cnpj(raiz, 1) end, 'J', cidade, uf, regiao
      from demo_cliente;

    insert into nuvra_fin.cliente_representante (id_cliente_representante, codigo_cliente, codigo_representante,
                                                 data_inclusao, data_exclusao, usuario_exclusao)
    select c.cliente * 4, c.codigo, 100 + c.agente1, timestamp '2024-01-02 08:00', null::timestamp,
           null::text
      from demo_cliente c
    union all
    select c.cliente * 4 + 1, c.codigo, 100 + c.agente2, timestamp '2024-06-03 08:00', null, null
      from demo_cliente c where c.agente2 is not null
    union all
    select c.cliente * 4 + 2, c.codigo, 100 + 1 + floor(rnd(seed, 23, c.cliente) * v_agentes)::integer,
           timestamp '2023-03-01 08:00', timestamp '2025-02-28 17:00', 'GERENTE'
      from demo_cliente c where rnd(seed, 24, c.cliente) < 0.05;

    ----------------------------------------------------------------------------------------------
    -- Staff rows and visibility of the demo users
    ----------------------------------------------------------------------------------------------
    insert into nuvra_rh.funcionario (id_funcionario, nome, username, id_entidade, visualizar_regioes,
                                      visualizar_pedidos, visualiza_pedidos_usuario, cancelar_pedido,
                                      libera_pedido_sem_sintegra, permite_reabrir_pedido)
    values (1, 'Carlos Eduardo Vendas (demo)', 'VENDAS', 1001, 0, 0, 0, 0, 0, 0),
           (2, 'Marina Gerente Comercial (demo)', 'GERENTE', null, 1, 1, 0, 1, 1, 1);

    insert into nuvra_fin.regiao_usuario (id_regiao_usuario, sequencial_regiao_venda, usuario)
    select r, r, 'VENDAS' from generate_series(1, 3) r
    union all
    select 100 + regiao, regiao, 'GERENTE' from demo_regiao;

    insert into nuvra_ven.equipe_venda_usuario (id_equipe_venda_usuario, id_equipe_venda, username)
    values (1, 1, 'VENDAS'), (2, 2, 'VENDAS'),
           (11, 1, 'GERENTE'), (12, 2, 'GERENTE'), (13, 3, 'GERENTE'), (14, 4, 'GERENTE'),
           (15, 5, 'GERENTE'), (16, 6, 'GERENTE');

    ----------------------------------------------------------------------------------------------
    -- Orders over the twelve months up to the reference day. Big customers buy more often. Most
    -- orders are invoiced one to three days after emission; the last days still hold typed and
    -- approved orders, and a few were cancelled or rejected.
    ----------------------------------------------------------------------------------------------
    create temporary table demo_pedido (
        pedido integer primary key, cliente integer, empresa integer, agente integer, regiao integer,
        equipe integer, categoria integer, condicao integer, emissao timestamp, situacao text,
        faturamento timestamp, frete numeric, itens integer, nota text, devolucao boolean,
        numero integer, fator_tabela numeric);
    insert into demo_pedido
    select o.pedido, o.cliente, o.empresa, o.agente, o.regiao,
           case when rnd(seed, 35, o.pedido) < 0.12 then null
                when o.categoria = 3 and exists (select 1 from nuvra_ven.equipe_venda_membro m
                                                  where m.id_equipe_venda = 4
                                                    and m.codigo_representante = 100 + o.agente) then 4
                else a.equipe end,
           o.categoria, o.condicao, o.emissao, s.situacao,
           case when s.situacao = 'F'
                then least(o.emissao + make_interval(days => floor(rnd(seed, 36, o.pedido) * 4)::integer),
                           c_ref::timestamp)
                     + make_interval(mins => 360 + floor(rnd(seed, 37, o.pedido) * 840)::integer) end,
           case when rnd(seed, 38, o.pedido) < 0.3
                then round(80 + rndn(seed, 39, o.pedido) * 720, 2) end,
           1 + floor(rnd(seed, 40, o.pedido) * 11)::integer,
           case when s.situacao <> 'F' then null
                when rnd(seed, 41, o.pedido) < 0.01 then 'C' else 'I' end,
           s.situacao = 'F' and rnd(seed, 42, o.pedido) < 0.04,
           (10000 * o.empresa + row_number() over (partition by o.empresa order by o.pedido))::integer,
           (1 - 0.06 * (c_ref - o.emissao::date) / 365.0) * (array[1.00, 1.03, 0.98])[o.empresa]
      from (select p as pedido, c.cliente,
                   case when rnd(seed, 31, p) < 0.55 then 1 when rnd(seed, 31, p) < 0.85 then 2 else 3 end
                       as empresa,
                   case when c.agente2 is not null and rnd(seed, 32, p) < 0.3 then c.agente2
                        else c.agente1 end as agente,
                   c.regiao,
                   case when rnd(seed, 33, p) < 0.35 then 1 when rnd(seed, 33, p) < 0.60 then 2
                        when rnd(seed, 33, p) < 0.75 then 3 when rnd(seed, 33, p) < 0.78 then 4
                        when rnd(seed, 33, p) < 0.84 then 5 when rnd(seed, 33, p) < 0.87 then 6
                        when rnd(seed, 33, p) < 0.93 then 7 when rnd(seed, 33, p) < 0.97 then 8 else 9 end
                       as categoria,
                   case when rnd(seed, 34, p) < 0.8 then c.condicao
                        else 1 + floor(rnd(seed, 43, p) * 8)::integer end as condicao,
                   (c_ref - floor(rnd(seed, 44, p) * 365)::integer)::timestamp as emissao
              from generate_series(1, v_pedidos) p
              join demo_cliente c
                on c.cliente = 1 + floor(power(rnd(seed, 30, p), 1.35) * v_clientes)::integer) o
      join demo_agente a on a.agente = o.agente
      cross join lateral (
          select case when rnd(seed, 45, o.pedido) < 0.025 then 'C'
                      when rnd(seed, 45, o.pedido) < 0.03 then 'R'
                      when o.emissao > c_ref - 4 and rnd(seed, 46, o.pedido) < 0.6
                          then case when rnd(seed, 47, o.pedido) < 0.5 then 'A' else 'E' end
                      else 'F' end as situacao) s;

    analyze demo_pedido;

    insert into nuvra_ven.pedido (sequencial_pedido, numero_pedido, codigo_empresa, codigo_cliente,
                                  codigo_representante, sequencial_regiao_venda, id_equipe_venda,
                                  sequencial_categoria_pedido, sequencial_condicao_pagamento, data_emissao,
                                  data_criacao, data_entrega, data_faturamento, situacao, fechado, valor_frete,
                                  pedido_cliente)
    select o.pedido, o.numero, o.empresa, 10000 + o.cliente, 100 + o.agente, o.regiao, o.equipe, o.categoria,
           o.condicao, o.emissao,
           o.emissao + make_interval(mins => 420 + floor(rnd(seed, 48, o.pedido) * 660)::integer),
           o.emissao + make_interval(days => 1 + floor(rnd(seed, 49, o.pedido) * 5)::integer),
           o.faturamento, o.situacao,
           case when o.situacao = 'E' and rnd(seed, 50, o.pedido) < 0.5 then 0 else 1 end,
           o.frete,
           case when rnd(seed, 51, o.pedido) < 0.2 then 'OC-' || (100000 + o.pedido) end
      from demo_pedido o;

    -- The statements below read what was just loaded: planned against the statistics of empty
    -- tables (a fresh database) they would join row by row, in quadratic time.
    analyze nuvra_ven.pedido;

    -- Export orders go in a container.
    insert into nuvra_ven.container (id_container, sequencial_pedido, numero_container)
    select o.pedido, o.pedido, 'MSKU' || lpad((o.pedido * 7 % 10000000)::text, 7, '0')
      from demo_pedido o where o.categoria = 4;

    ----------------------------------------------------------------------------------------------
    -- Items: one to eleven per order, popular products more often. KG products are counted in
    -- boxes and weighed; others weigh their net weight. Prices rose about 6 % over the year; agents
    -- paid "over" sell above the table, the others around it. Invoiced orders shipped everything
    -- but a few cuts; open ones shipped nothing yet.
    ----------------------------------------------------------------------------------------------
    insert into nuvra_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto,
                                       sequencial_produto_faturamento, quantidade, quantidade_expedido,
                                       quantidade_peso, valor_unitario, valor_unitario_tabela,
                                       desconto_contratual)
    select b.item, b.pedido, b.produto,
           case when rnd(seed, 60, b.item) < 0.02 then b.faturar_como end,
           b.qtde,
           case when b.situacao = 'F' then b.expedido else 0 end,
           round(case when b.situacao = 'F' then b.expedido else b.qtde end * b.peso
                 * case when b.unidade = 'KG' then 0.93 + 0.14 * rndn(seed, 61, b.item) else 1 end, 3),
           round(b.tabela * case when b.composicao = 'O' then 1 + 0.08 * rndn(seed, 62, b.item)
                                 else 0.90 + 0.12 * rndn(seed, 62, b.item) end, 2),
           b.tabela,
           b.desconto
      from (select a.*,
                   case when rnd(seed, 63, a.item) < 0.05
                        then greatest(1, floor(a.qtde * (0.6 + 0.35 * rndn(seed, 64, a.item))))
                        else a.qtde end as expedido
              from (select o.pedido * 16 + j as item, o.pedido, o.situacao, p.produto, p.unidade, p.peso,
                           p.faturar_como, ag.composicao, c.desconto,
                           round(p.preco * o.fator_tabela, 2) as tabela,
                           1 + floor(power(rnd(seed, 66, o.pedido * 16 + j), 2)
                                     * case when p.unidade = 'KG' then 60 else 120 end)::integer as qtde
                      from demo_pedido o
                      cross join generate_series(1, o.itens) j
                      join demo_produto p
                        on p.popularidade
                           = 1 + floor(power(rnd(seed, 65, o.pedido * 16 + j), 1.7) * v_produtos)::integer
                      join demo_agente ag on ag.agente = o.agente
                      join demo_cliente c on c.cliente = o.cliente
                    offset 0) a
            offset 0) b;

    analyze nuvra_ven.item_pedido;

    ----------------------------------------------------------------------------------------------
    -- Invoices of the invoiced orders (a few cancelled and not yet issued again), their product
    -- lines with IPI and a share of the freight, and some financial and logistic discounts.
    ----------------------------------------------------------------------------------------------
    insert into nuvra_mat.nota_saida (sequencial_nota_saida, codigo_empresa, sequencial_pedido, codigo_cliente,
                                      numero_nota, serie, data_emissao, situacao)
    select o.pedido, o.empresa, o.pedido, 10000 + o.cliente,
           50000 + row_number() over (partition by o.empresa order by o.pedido), '1', o.faturamento, o.nota
      from demo_pedido o where o.nota is not null;

    insert into nuvra_ven.item_saida_produto (sequencial_item_saida, sequencial_nota_saida, sequencial_produto,
                                              sequencial_item_pedido, quantidade, peso, valor_unitario,
                                              valor_total, valor_ipi, valor_frete)
    select v.item, v.pedido, v.produto, v.item, v.quantidade, v.peso, v.valor_unitario, v.total,
           round(v.total * v.ipi / 100, 2), v.frete
      from (select i.sequencial_item_pedido as item, o.pedido,
                   coalesce(i.sequencial_produto_faturamento, i.sequencial_produto) as produto,
                   i.quantidade_expedido as quantidade, i.quantidade_peso as peso, i.valor_unitario,
                   case when p.unidade = 'KG' then round(i.quantidade_peso * i.valor_unitario, 2)
                        else round(i.quantidade_expedido * i.valor_unitario, 2) end as total,
                   p.ipi, round(o.frete / o.itens, 2) as frete
              from demo_pedido o
              join nuvra_ven.item_pedido i on i.sequencial_pedido = o.pedido
              join demo_produto p on p.produto = coalesce(i.sequencial_produto_faturamento, i.sequencial_produto)
             where o.nota = 'I') v;

    insert into nuvra_mat.nota_saida_desconto (id_nota_saida_desconto, sequencial_nota_saida, descricao, valor)
    select o.pedido * 2, o.pedido, 'Desconto financeiro', round(20 + 480 * rndn(seed, 70, o.pedido), 2)
      from demo_pedido o where o.nota = 'I' and rnd(seed, 71, o.pedido) < 0.12
    union all
    select o.pedido * 2 + 1, o.pedido, 'Desconto logístico', round(10 + 190 * rndn(seed, 72, o.pedido), 2)
      from demo_pedido o where o.nota = 'I' and rnd(seed, 73, o.pedido) < 0.03;

    analyze nuvra_mat.nota_saida, nuvra_ven.item_saida_produto;

    ----------------------------------------------------------------------------------------------
    -- Returns: a few invoices come partly back (one or two products, 10 % to 50 % of the shipped
    -- quantity) within days; a few return invoices were cancelled.
    ----------------------------------------------------------------------------------------------
    insert into nuvra_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, sequencial_nota_saida,
                                        numero_nota, serie, data_emissao, data_livro, situacao)
    select o.pedido, o.empresa, o.pedido, 1000 + row_number() over (partition by o.empresa order by o.pedido),
           '1', d.livro, d.livro,
           case when rnd(seed, 80, o.pedido) < 0.02 then 'C' else 'N' end
      from demo_pedido o
      cross join lateral (
          select least(date_trunc('day', o.faturamento) + make_interval(days => 2 + floor(rnd(seed, 81, o.pedido) * 24)::integer),
                       c_ref::timestamp) as livro) d
     where o.devolucao and o.nota = 'I';

    insert into nuvra_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material,
                                        natureza_operacao, quantidade, peso, valor_unitario_item, valor_total)
    select r.item, r.pedido, r.material,
           case when r.uf_cliente = r.uf_empresa then '1201' else '2201' end,
           r.qtde, r.peso, r.valor_unitario,
           case when r.unidade = 'KG' then round(r.peso * r.valor_unitario, 2)
                else round(r.qtde * r.valor_unitario, 2) end
      from (select distinct on (s.sequencial_nota_saida, s.sequencial_produto)
                   s.sequencial_item_saida as item, s.sequencial_nota_saida as pedido,
                   s.sequencial_produto as material, p.unidade, s.valor_unitario,
                   c.uf as uf_cliente, e.uf as uf_empresa, q.qtde,
                   round(s.peso * q.qtde / s.quantidade, 3) as peso
              from nuvra_mat.nota_entrada n
              join nuvra_ven.item_saida_produto s on s.sequencial_nota_saida = n.sequencial_nota_saida
              join demo_produto p on p.produto = s.sequencial_produto
              join demo_pedido o on o.pedido = s.sequencial_nota_saida
              join demo_cliente c on c.cliente = o.cliente
              join nuvra_fis.empresa e on e.codigo_empresa = o.empresa
              cross join lateral (
                  select greatest(1, least(s.quantidade,
                                           floor(s.quantidade * (0.1 + 0.4 * rndn(seed, 82, s.sequencial_item_saida::bigint)))))
                             as qtde) q
             where n.sequencial_nota_entrada < limite_chave()
               and s.sequencial_item_saida % 16 <= 2
               and s.quantidade > 0
             order by s.sequencial_nota_saida, s.sequencial_produto, s.sequencial_item_saida) r;

    analyze nuvra_mat.nota_entrada, nuvra_mat.item_entrada, nuvra_fin.cliente, nuvra_fin.representante,
        nuvra_ven.produto, nuvra_ven.entidade;

    -- What only the order list reads (db/orders.sql).
    perform completa_pedidos(seed);
    -- The approval bands and releases (db/price_release.sql).
    perform completa_liberacoes(seed);
    -- Credit-limit requests (db/credit_requests.sql).
    perform completa_solicitacoes_credito();

    for v_indice in select * from demo_indice loop
        execute v_indice.definicao;
    end loop;

    -- The facts the sales summary adds up, as their triggers keep them (which a superuser's load
    -- does not fire; a delete first, for the rows another user's load did fire them for).
    delete from nuvra_ven.item_pedido_resumo where sequencial_item_pedido < limite_chave();
    insert into nuvra_ven.item_pedido_resumo
    select * from nuvra_ven.v_item_pedido_resumo where sequencial_pedido < limite_chave();
    drop table demo_regiao, demo_produto, demo_agente, demo_cliente, demo_pedido, demo_indice;
    if current_setting('session_replication_role') <> v_replicacao then
        perform set_config('session_replication_role', v_replicacao, true);
    end if;

    analyze nuvra_fis.empresa, nuvra_ven.linha, nuvra_ven.produto, nuvra_ven.categoria_pedido,
        nuvra_fin.regiao_venda, nuvra_fin.grupo_regiao_venda, nuvra_fin.representante,
        nuvra_fin.tipo_comissao, nuvra_fin.regiao_representante, nuvra_fin.regiao_usuario,
        nuvra_fin.cliente, nuvra_fin.cliente_representante, nuvra_ven.entidade,
        nuvra_ven.equipe_venda, nuvra_ven.equipe_venda_membro, nuvra_ven.equipe_venda_usuario,
        nuvra_rh.funcionario, nuvra.empresa_usuario, nuvra_ven.pedido, nuvra_ven.item_pedido,
        nuvra_mat.nota_saida, nuvra_mat.nota_saida_desconto, nuvra_ven.item_saida_produto,
        nuvra_mat.nota_entrada, nuvra_mat.item_entrada, nuvra_ven.container,
        nuvra_ven.condicao_pagamento, nuvra_ven.condicao_pagamento_parcela, nuvra_fis.classificacao_fiscal,
        nuvra_ven.item_pedido_resumo;

    select format('%s pedidos, %s itens, %s clientes, %s agentes, %s produtos, %s notas, %s devoluções',
                  (select count(*) from nuvra_ven.pedido where sequencial_pedido < limite_chave()),
                  (select count(*) from nuvra_ven.item_pedido where sequencial_item_pedido < limite_chave()),
                  v_clientes, v_agentes, v_produtos,
                  (select count(*) from nuvra_mat.nota_saida where sequencial_nota_saida < limite_chave()),
                  (select count(*) from nuvra_mat.item_entrada where sequencial_item_entrada < limite_chave()))
      into v_resumo;
    return v_resumo;
end
$$;
