EXECUTE BLOCK AS
BEGIN
  /* One user per name, whatever its case and trailing blanks. A database
     that already holds a name twice keeps both rows: they are listed in
     TREPETIDOS_ATUALIZACAO for the operator to settle (the first 100 keys of
     each name and the count), and the index is created once they are (see
     the README); meanwhile every write of a user's name still checks it. */
  IF (EXISTS (SELECT 1 FROM TUSUARIOS WHERE TDESCRICAO IS NOT NULL
              GROUP BY UPPER(TRIM(TRAILING FROM TDESCRICAO)) HAVING COUNT(*) > 1)) THEN
    INSERT INTO TREPETIDOS_ATUALIZACAO (TTABELA, TINDICE, TVALOR, TCHAVES)
      SELECT 'TUSUARIOS', 'IUSUARIOS_NOME_UNICO', R.VALOR,
             CAST(LIST(R.CHAVE, ', ') AS VARCHAR(2000))
               || IIF(MAX(R.TOTAL) > 100, ' e mais ' || (MAX(R.TOTAL) - 100) || ' (' || MAX(R.TOTAL) || ' no total)', '')
        FROM (SELECT UPPER(TRIM(TRAILING FROM TDESCRICAO)) VALOR, CHAVE,
                     ROW_NUMBER() OVER (PARTITION BY UPPER(TRIM(TRAILING FROM TDESCRICAO)) ORDER BY CHAVE) N,
                     COUNT(*) OVER (PARTITION BY UPPER(TRIM(TRAILING FROM TDESCRICAO))) TOTAL
                FROM TUSUARIOS WHERE TDESCRICAO IS NOT NULL) R
       WHERE R.TOTAL > 1 AND R.N <= 100
       GROUP BY R.VALOR;
  ELSE
    EXECUTE STATEMENT 'CREATE UNIQUE INDEX IUSUARIOS_NOME_UNICO ON TUSUARIOS COMPUTED BY (UPPER(TRIM(TRAILING FROM TDESCRICAO)))';
END
