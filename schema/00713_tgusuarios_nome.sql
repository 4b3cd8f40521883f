CREATE TRIGGER TGUSUARIOS_NOME FOR TUSUARIOS ACTIVE BEFORE INSERT OR UPDATE POSITION 10 AS
  DECLARE VARIABLE NOME VARCHAR(80);
BEGIN
  /* The server writes TNOME_NORMAL with every name it writes. A statement
     run beside the server that writes a name without it gets the name
     trimmed, its runs of spaces joined, in lower case: the same form for a
     name in plain ASCII, close to it for any other. */
  IF (NEW.TDESCRICAO IS NULL) THEN
    NEW.TNOME_NORMAL = NULL;
  ELSE IF (NEW.TNOME_NORMAL IS NULL
           OR (UPDATING AND NEW.TNOME_NORMAL = OLD.TNOME_NORMAL
               AND LOWER(TRIM(NEW.TDESCRICAO)) <> LOWER(TRIM(OLD.TDESCRICAO))
               AND LOWER(TRIM(NEW.TDESCRICAO)) <> OLD.TNOME_NORMAL)) THEN
  BEGIN
    NOME = LOWER(TRIM(NEW.TDESCRICAO));
    WHILE (POSITION('  ' IN NOME) > 0) DO
      NOME = REPLACE(NOME, '  ', ' ');
    NEW.TNOME_NORMAL = NOME;
  END
  /* An older repeat is left aside by the upgrade alone, and only while it
     keeps the name it was listed with: no write sets the mark, and a new
     name takes it off. */
  IF (INSERTING) THEN
    NEW.NCHREPETIDO_ATUALIZACAO = NULL;
  ELSE IF (NEW.TNOME_NORMAL IS DISTINCT FROM OLD.TNOME_NORMAL) THEN
    NEW.NCHREPETIDO_ATUALIZACAO = NULL;
  ELSE
    NEW.NCHREPETIDO_ATUALIZACAO = OLD.NCHREPETIDO_ATUALIZACAO;
END
