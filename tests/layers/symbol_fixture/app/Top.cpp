// The top calls down into every world layer.
int Low();
int High();
int Drawing();
int Top() { return Low() + High() + Drawing(); }
