-- semente: commerce/fiscal/data/cnae.csv
INSERT INTO TCNAE (TCNAE, TDESCRICAO, LSERVICO, NALIQUOTA_ISS, NLOCAL_INCIDENCIA_ISS, NDEDUCAO_ISS)
VALUES (CAST(:CODIGO AS VARCHAR(9)) || '-00',
        UPPER(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(CAST(:DESCRICAO AS VARCHAR(1000)), 'à', 'a'), 'á', 'a'), 'â', 'a'), 'ã', 'a'), 'ä', 'a'), 'ç', 'c'), 'é', 'e'), 'ê', 'e'), 'è', 'e'), 'í', 'i'), 'ó', 'o'), 'ô', 'o'), 'õ', 'o'), 'ú', 'u'), 'ü', 'u'), ' ', ' ')),
        CASE WHEN CAST(:SECAO AS VARCHAR(1)) = 'F' OR CAST(:SECAO AS VARCHAR(1)) BETWEEN 'H' AND 'U' THEN 1 ELSE 0 END,
        NULL, 1, 1)
