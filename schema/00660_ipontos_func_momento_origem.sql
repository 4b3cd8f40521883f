EXECUTE BLOCK AS
BEGIN
  /* One punch per employee, moment and source, so that no road (two imports
     at once, a client sending a row twice) stores a punch twice. Punches a
     database already holds twice are listed in TREPETIDOS_ATUALIZACAO for the
     operator to settle, and the index is created once they are (see the
     README): the first 100 keys of each value and the count. */
  IF (EXISTS (SELECT 1 FROM TPONTOS_FUNCIONARIOS
              GROUP BY NCHFUNCIONARIO, DDATAHORAPONTO, NTIPO_REGISTRO HAVING COUNT(*) > 1)) THEN
    INSERT INTO TREPETIDOS_ATUALIZACAO (TINDICE, TVALOR, TCHAVES)
      SELECT 'IPONTOS_FUNC_MOMENTO_ORIGEM', R.VALOR,
             CAST(LIST(R.CHAVE, ', ') AS VARCHAR(2000))
               || IIF(MAX(R.TOTAL) > 100, ' e mais ' || (MAX(R.TOTAL) - 100) || ' (' || MAX(R.TOTAL) || ' no total)', '')
        FROM (SELECT NCHFUNCIONARIO || ' ' || DDATAHORAPONTO || ' ' || COALESCE(NTIPO_REGISTRO, '-') VALOR, CHAVE,
                     ROW_NUMBER() OVER (PARTITION BY NCHFUNCIONARIO, DDATAHORAPONTO, NTIPO_REGISTRO ORDER BY CHAVE) N,
                     COUNT(*) OVER (PARTITION BY NCHFUNCIONARIO, DDATAHORAPONTO, NTIPO_REGISTRO) TOTAL
                FROM TPONTOS_FUNCIONARIOS) R
       WHERE R.TOTAL > 1 AND R.N <= 100
       GROUP BY R.VALOR;
  ELSE
    EXECUTE STATEMENT
      'CREATE UNIQUE INDEX IPONTOS_FUNC_MOMENTO_ORIGEM ON TPONTOS_FUNCIONARIOS (NCHFUNCIONARIO, DDATAHORAPONTO, NTIPO_REGISTRO)';
END
