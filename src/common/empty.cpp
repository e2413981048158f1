// Keeps the body library non-empty while its folder fills.
