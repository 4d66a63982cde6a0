// Returns n plus one; the sum is signed, so INT_MAX has no valid result.
int  Untidy( int n ){return n+1;}
